/*
 * Tells whether a path names an existing regular file or folder; stat follows symbolic links, so a
 * link counts as its target.
 */
#include "platform/base/fileexists.h"

#include "platform/base/filenamecodec.h"

#include <sys/stat.h>

namespace {

bool StatMode(const QString& path, mode_t type)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

} // namespace

bool IsExistingFile(const QString& path)
{
    return StatMode(path, S_IFREG);
}

bool IsExistingFolder(const QString& path)
{
    return StatMode(path, S_IFDIR);
}
