/*
 * Lists the entries of one kind in a folder through a directory stream that stays open between
 * calls. Each read() goes on where the last one stopped and adds raw byte names to m_names;
 * sortedNames() decodes and sorts a copy, so it can be called after a read that stopped early or
 * threw.
 */
#include "platform/folders/folderlisting.h"

#include "platform/base/apperror.h"
#include "platform/base/filenamecodec.h"
#include "platform/folders/foldernames.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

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
    // Setting bit 0x20 turns an ASCII capital into its small letter: 'F' is 0x46 and becomes 0x66,
    // 'f'.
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

} // namespace

FolderListing::FolderListing(const QString& folder, Kind kind)
    : m_folder(folder), m_kind(kind), m_dir(::opendir(EncodeFileName(folder).constData()))
{
    // Throwing here means the destructor does not run, so closedir() is not handed a null stream.
    if (!m_dir)
        throw AppError(CannotOpenFolderText(folder, errno));
}

FolderListing::~FolderListing()
{
    ::closedir(m_dir);
}

bool FolderListing::read(qsizetype maxEntries, const std::atomic_bool* stop)
{
    const bool files = m_kind == Kind::FlvFiles;
    const mode_t wantedType = files ? S_IFREG : S_IFDIR;
    for (qsizetype done = 0; maxEntries < 0 || done < maxEntries; ++done) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        // readdir() returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared each time because a failed fstatat() in TypeOf() may have left it set.
        errno = 0;
        const dirent* entry = ::readdir(m_dir);
        if (!entry) {
            if (errno != 0)
                throw AppError(CannotOpenFolderText(m_folder, errno));
            return true;
        }
        if (IsHidden(entry->d_name) || (files && !HasFlvExtension(entry->d_name)))
            continue;
        if (TypeOf(m_dir, entry) == wantedType)
            m_names.append(QByteArray(entry->d_name));
    }
    // The limit ran out before the end was seen. With exactly three entries left, read(3) still
    // returns false, and the next call finds the end.
    return false;
}

QStringList FolderListing::sortedNames() const
{
    QStringList names;
    names.reserve(m_names.size());
    for (const QByteArray& name : m_names)
        names.append(DecodeFileName(name));
    SortIgnoringCase(names);
    return names;
}
