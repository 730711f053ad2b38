#include "platform/movie/moviesource.h"

#include "platform/base/isurl.h"

#include <QDir>

namespace {

bool IsPlayableScheme(const QString& scheme)
{
    static const QStringList schemes = {"http", "https", "rtmp", "rtmps", "ftp", "file"};
    return schemes.contains(scheme, Qt::CaseInsensitive);
}

} // namespace

QString MovieLocation(const QString& source, const QString& folder)
{
    if (source.isEmpty())
        return {};
    if (IsUrl(source)) {
        const qsizetype end = source.indexOf(QLatin1String("://"));
        const QString scheme = source.left(end);
        // libmpv matches schemes in lower case only.
        return IsPlayableScheme(scheme) ? scheme.toLower() + source.mid(end) : QString();
    }
    if (source.startsWith(QLatin1Char('/')))
        return source;
    // Joined by hand: QDir would clean "." and ".." out of the name.
    QString base = folder.isEmpty() ? QDir::currentPath() : folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + source;
}

