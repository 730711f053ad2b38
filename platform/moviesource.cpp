#include "platform/moviesource.h"

#include "platform/filenamecodec.h"
#include "platform/pathparts.h"

#include <QDir>
#include <QUrl>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool LacksFlvSignature(const QString& location)
{
    QString path = location;
    if (IsUrl(location)) {
        const QUrl url(location);
        if (!url.isLocalFile())
            return false;
        path = url.toLocalFile();
    }
    // Non-blocking, so a pipe with no writer cannot hold the window up.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat info {};
    char signature[3] = {};
    bool lacks = true;
    if (::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        lacks = false; // Reading would take bytes the player needs.
    else
        lacks = ::read(fd, signature, sizeof signature) != sizeof signature || std::memcmp(signature, "FLV", 3) != 0;
    ::close(fd);
    return lacks;
}
