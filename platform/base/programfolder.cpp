/*
 * Chooses the folder the program writes to and explains why a folder can't be written to. The
 * choice rests on a permission check of the executable's folder, while the explanation comes from
 * really making a file, so it also meets failures that permissions don't show.
 */
#include "platform/base/programfolder.h"

#include "platform/base/filenamecodec.h"

#include <QCoreApplication>
#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString ProgramFolder(const QString& executableFolder)
{
    if (!executableFolder.isEmpty() && QFileInfo(executableFolder).isDir()
        && ::access(EncodeFileName(executableFolder).constData(), W_OK) == 0)
        return WithSlash(executableFolder);
    const QString userFolder = WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        + QStringLiteral("korvalo/");
    QDir().mkpath(userFolder);
    return userFolder;
}

QString ProgramFolder()
{
    return ProgramFolder(QCoreApplication::applicationDirPath());
}

QString FolderWriteFailure(const QString& folder)
{
    const QByteArray path = EncodeFileName(folder);
    // Reads errno when called, so nothing that may change errno can come between the failing call
    // and this.
    const auto reason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return reason();
    if (!S_ISDIR(status.st_mode)) {
        // stat succeeded and left no error to report, so the fitting one is set by hand.
        errno = ENOTDIR;
        return reason();
    }
    // Tried as the pages are written: a file is made, then taken away.
    QByteArray name = path + (path.endsWith('/') ? "" : "/") + ".korvalo-write-XXXXXX";
    // Replaces the X's in name's own buffer, which is how unlink below gets the real file name.
    const int file = ::mkstemp(name.data());
    if (file < 0)
        return reason();
    ::close(file);
    ::unlink(name.constData());
    return {};
}
