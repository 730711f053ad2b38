#include "platform/base/programfolder.h"

#include "platform/base/filenamecodec.h"

#include <QCoreApplication>
#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
