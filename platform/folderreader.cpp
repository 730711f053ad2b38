#include "platform/folderreader.h"

#include "platform/apperror.h"
#include "platform/filenamecodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool IsHidden(const char* name)
{
    return name[0] == '.';
}

bool HasFlvExtension(const char* name)
{
    const size_t length = std::strlen(name);
    if (length < 4)
        return false;
    const char* tail = name + length - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'f' && (tail[2] | 0x20) == 'l' && (tail[3] | 0x20) == 'v';
}

// The type readdir() reports, or, for links and file systems that report
// none, the type of what the name leads to; a dangling link has none.
mode_t TypeOf(DIR* dir, const dirent* entry)
{
    switch (entry->d_type) {
    case DT_REG:
        return S_IFREG;
    case DT_DIR:
        return S_IFDIR;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat target {};
        if (::fstatat(::dirfd(dir), entry->d_name, &target, 0) != 0)
            return 0;
        return target.st_mode & S_IFMT;
    }
    default:
        return 0;
    }
}

template <typename NameTest>
QStringList ReadNames(const QString& folder, NameTest wantedName, mode_t wantedType)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(EncodeFileName(folder).constData()));
    if (!dir)
        throw AppError(CannotOpenFolderText(folder, errno));

    QStringList names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry)
            break;
        if (IsHidden(entry->d_name) || !wantedName(entry->d_name))
            continue;
        if (TypeOf(dir.get(), entry) == wantedType)
            names.append(DecodeFileName(entry->d_name));
    }
    if (errno != 0)
        throw AppError(CannotOpenFolderText(folder, errno));

    SortIgnoringCase(names);
    return names;
}

} // namespace

QStringList ReadSubfolderNames(const QString& folder)
{
    return ReadNames(folder, [](const char*) { return true; }, S_IFDIR);
}

QStringList ReadFlvFileNames(const QString& folder)
{
    return ReadNames(folder, HasFlvExtension, S_IFREG);
}

QString CannotOpenFolderText(const QString& folder, int error)
{
    return QStringLiteral("Cannot open folder %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)));
}

void SortIgnoringCase(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}
