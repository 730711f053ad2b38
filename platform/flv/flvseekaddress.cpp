#include "platform/flv/flvseekaddress.h"

#include <algorithm>

namespace {

// Our own temporary file: its name is checked rather than escaped, as FFmpeg's
// file protocol takes it as it stands.
bool IsPlainPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    return std::all_of(path.begin(), path.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
               || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("/._-").contains(c);
    });
}

// The concat protocol splits at '|' and reads quotes and backslashes as
// escapes, and drops surrounding spaces; a web server reads the same address
// with those percent-encoded. Control characters and spaces are not in a
// well-formed address at all, so such an address is refused.
QString EscapedUrl(const QString& url)
{
    QString escaped;
    for (const QChar c : url) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return {};
        if (c == QLatin1Char('|') || c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            escaped += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += c;
    }
    return escaped;
}

// Not https: FFmpeg's concat opens what it joins without the certificate
// checks the movie asks for.
bool IsHttp(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

} // namespace

bool CanSeekFromKeyframe(const QString& url)
{
    return IsHttp(url) && !EscapedUrl(url).isEmpty();
}

QString FlvSeekAddress(const QString& headerPath, const QString& url, qint64 offset)
{
    const QString escaped = EscapedUrl(url);
    if (!IsHttp(url) || escaped.isEmpty() || !IsPlainPath(headerPath) || offset < 0)
        return {};
    // From `offset` to the end of the file ("end,0"); the URL follows ",,:" as it is.
    return QStringLiteral("lavf://concat:file:%1|subfile,,start,%2,end,0,,:%3").arg(headerPath).arg(offset).arg(escaped);
}

QString FlvSeekProtocols()
{
    return QStringLiteral("concat,file,subfile,http,tcp");
}
