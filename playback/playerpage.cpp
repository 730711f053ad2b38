/*
 * Builds the HTML pages for playback and writes or removes them on disk. PlayerPageLines sets the
 * escaped movie source into a Flash object, while BlankPageLines gives the same black page without
 * a movie. Callers hand either result to WritePage and then check that the file exists.
 */
#include "playback/playerpage.h"

#include "app/shared/textlistfile.h"
#include "platform/base/fileexists.h"

#include <QFile>

namespace {

const QString PageStart = QStringLiteral("<HTML><CENTER>");
const QString Body = QStringLiteral(
    "<BODY BGCOLOR='#000000' LEFTMARGIN='0' TOPMARGIN='0' MARGINWIDTH='0' MARGINHEIGHT='0' "
    "oncontextmenu='return false' scroll='no'>");
const QString PageEnd = QStringLiteral("</BODY></HTML>");

} // namespace

QString EscapeSource(const QString& source)
{
    QString escaped;
    escaped.reserve(source.size());
    // A single pass, so the ampersand of an escape just written is not escaped again: a'b&c
    // becomes a&#39;b&amp;c.
    for (const QChar c : source) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '\'': escaped += QLatin1String("&#39;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QStringList PlayerPageLines(const QString& source, QSize movieSize)
{
    // Escaped once for both places it goes, the data attribute and the movie parameter; both are
    // single-quoted, so a raw apostrophe would end them early.
    const QString escaped = EscapeSource(source);
    return {
        PageStart,
        Body,
        QStringLiteral("<TABLE WIDTH='100%' HEIGHT='100%' BORDER='0' CELLSPACING='0' CELLPADDING='0'>"),
        QStringLiteral("<TR><TD VALIGN='MIDDLE' ALIGN='CENTER' WIDTH='100%' HEIGHT='100%'>"),
        QStringLiteral("<object type='application/x-shockwave-flash' width='%1' height='%2'")
            .arg(movieSize.width())
            .arg(movieSize.height()),
        QStringLiteral("wmode='transparent' data='flvplayer.swf?file=") + escaped + QStringLiteral("&autoStart=true'>"),
        QStringLiteral("<param name='movie' value='flvplayer.swf?file=") + escaped
            + QStringLiteral("&autoStart=true' />"),
        QStringLiteral("<param name='wmode' value='transparent' />"),
        QStringLiteral("</object>"),
        QStringLiteral("</TD></TR></TABLE>"),
        PageEnd,
    };
}

QStringList BlankPageLines()
{
    return {PageStart, Body, PageEnd};
}

void WritePage(const QString& path, const QStringList& lines)
{
    // Whether the page is there is judged by the caller.
    TryWriteTextList(path, lines);
}

void DeletePage(const QString& path)
{
    // A page that is not there is passed over, so a caller can name both pages after a load
    // without knowing which was written.
    if (IsExistingFile(path))
        QFile::remove(path);
}
