#include "platform/base/pathparts.h"

#include "platform/base/filenamecodec.h"
#include "platform/base/isurl.h"

#include <QDir>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameFile(const QString& first, const QString& second)
{
    struct stat a {};
    struct stat b {};
    return ::stat(EncodeFileName(first).constData(), &a) == 0 && ::stat(EncodeFileName(second).constData(), &b) == 0
        && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

QString FolderPart(const QString& text)
{
    if (IsUrl(text))
        return {};
    return text.left(text.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileNamePart(const QString& text)
{
    if (IsUrl(text))
        return text;
    return text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
}

QString AbsoluteFilePath(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    char folder[PATH_MAX];
    // Qt's own current path would lose a folder name's bytes that are not UTF-8.
    if (!::getcwd(folder, sizeof folder))
        return path;
    const QString absolute = DecodeFileName(folder) + QLatin1Char('/') + path;
    // ".." after a link leads elsewhere than the same step taken out of the text.
    const QString clean = QDir::cleanPath(absolute);
    return SameFile(clean, absolute) ? clean : absolute;
}
