/*
 * Builds the bytes of the player page and the blank page, and writes such bytes to a file.
 * PlayerPageText escapes the source once and puts the result in both the object's data attribute
 * and the movie param, so the two name the same file. Line ends each row of either page with CR
 * LF.
 */
#include "support/testpages.h"

#include "platform/base/filenamecodec.h"

#include <QFile>

namespace {

const QByteArray LineEnd("\r\n");

// Works on the encoded bytes of the name, so a byte outside the five cases passes through as it
// is. The page quotes its attributes with ', so a bare one would end the value early: a'b becomes
// a&#39;b.
QByteArray Escaped(const QString& source)
{
    QByteArray escaped;
    for (const char byte : EncodeFileName(source)) {
        switch (byte) {
        case '&': escaped += "&amp;"; break;
        case '\'': escaped += "&#39;"; break;
        case '"': escaped += "&quot;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += byte;
        }
    }
    return escaped;
}

QByteArray Line(const QByteArray& text)
{
    return text + LineEnd;
}

} // namespace

QByteArray PlayerPageText(const QString& source, QSize objectSize)
{
    const QByteArray escaped = Escaped(source);
    return Line("<HTML><CENTER>")
        + Line("<BODY BGCOLOR='#000000' LEFTMARGIN='0' TOPMARGIN='0' MARGINWIDTH='0' MARGINHEIGHT='0' "
               "oncontextmenu='return false' scroll='no'>")
        + Line("<TABLE WIDTH='100%' HEIGHT='100%' BORDER='0' CELLSPACING='0' CELLPADDING='0'>")
        + Line("<TR><TD VALIGN='MIDDLE' ALIGN='CENTER' WIDTH='100%' HEIGHT='100%'>")
        + Line("<object type='application/x-shockwave-flash' width='" + QByteArray::number(objectSize.width())
            + "' height='" + QByteArray::number(objectSize.height()) + "'")
        + Line("wmode='transparent' data='flvplayer.swf?file=" + escaped + "&autoStart=true'>")
        + Line("<param name='movie' value='flvplayer.swf?file=" + escaped + "&autoStart=true' />")
        + Line("<param name='wmode' value='transparent' />")
        + Line("</object>")
        + Line("</TD></TR></TABLE>")
        + Line("</BODY></HTML>");
}

QByteArray BlankPageText()
{
    return Line("<HTML><CENTER>")
        + Line("<BODY BGCOLOR='#000000' LEFTMARGIN='0' TOPMARGIN='0' MARGINWIDTH='0' MARGINHEIGHT='0' "
               "oncontextmenu='return false' scroll='no'>")
        + Line("</BODY></HTML>");
}

// Opened without QIODevice::Text, so the CR LF of the pages is not translated on any platform. A
// write that takes fewer bytes than given counts as a failure.
QString WritePageFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}
