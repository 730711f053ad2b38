/*
 * Replaces a file's content in one step by preparing the new bytes in a separate file and renaming
 * it over the target, and reads a whole file into memory. ReplaceFileAtomically checks the target,
 * then tries an unnamed file and after that a named one. Both ways set the mode, write and flush
 * before the rename, so the target's name never leads to half-written content.
 */
#include "platform/atomicfile.h"

#include "platform/filenamecodec.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sole owner of a descriptor, closing it on every early return; a copy would close the same number
// twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Makes a second reset, such as the destructor's, do nothing; the number may by then
        // belong to another open file.
        m_fd = -1;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take only part: if 4 of 10 bytes go out, the next round sends the remaining 6.
        data += written;
        left -= written;
    }
    return ::fdatasync(fd) == 0;
}

QByteArray TemporaryName(const QByteArray& target)
{
    // The process id keeps processes apart, the atomic counter the threads within one: "/a/list"
    // in process 70 first gives "/a/list.tmp-70-0".
    static std::atomic<unsigned> counter{0};
    return target + ".tmp-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(counter++);
}

// Keeps the permissions of the file being replaced.
void CopyMode(int fd, const struct stat* old)
{
    // fchmod ignores the umask, which open applies to 0666. Without an old file the umask's result
    // stands.
    if (old)
        ::fchmod(fd, old->st_mode & 07777);
}

// Preferred: the data lives in an unnamed file until it is complete, so even a
// crash mid-write leaves nothing behind.
bool ReplaceViaUnnamedFile(const QByteArray& target, const QByteArray& folder, const QByteArray& bytes,
                           const struct stat* old)
{
    FileDescriptor fd(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd.valid())
        return false;
    CopyMode(fd.get(), old);
    if (!WriteAll(fd.get(), bytes))
        return false;
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = TemporaryName(target);
        // linkat cannot replace an existing name, hence the temporary name and the rename. The
        // /proc entry is a symbolic link, so it must be followed to reach the open file.
        if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(name.constData(), target.constData()) != 0) {
            ::unlink(name.constData());
            return false;
        }
        return true;
    }
    return false;
}

// For file systems without unnamed files (or without /proc).
bool ReplaceViaNamedFile(const QByteArray& target, const QByteArray& bytes, const struct stat* old)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = TemporaryName(target);
        FileDescriptor fd(::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        CopyMode(fd.get(), old);
        const bool ok = WriteAll(fd.get(), bytes);
        fd.reset();
        if (!ok || ::rename(name.constData(), target.constData()) != 0) {
            ::unlink(name.constData());
            return false;
        }
        return true;
    }
    return false;
}

} // namespace

bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = EncodeFileName(path);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    // rename needs write permission on the folder only, so without the access check a read-only
    // file would be replaced.
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.constData(), W_OK) != 0))
        return false;
    const qsizetype slash = target.lastIndexOf('/');
    // "list" gives ".", "/list" gives "/", "/a/list" gives "/a".
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const struct stat* oldMode = exists ? &old : nullptr;
    if (ReplaceViaUnnamedFile(target, folder, bytes, oldMode))
        return true;
    // Only a missing O_TMPFILE or /proc warrants the second way; a full disk
    // would fail there too, but trying costs nothing and leaves nothing behind.
    return ReplaceViaNamedFile(target, bytes, oldMode);
}

bool ReadWholeFile(const QString& path, QByteArray& bytes)
{
    FileDescriptor fd(::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    bytes.clear();
    // The spare byte lets the read that finds the end fit without doubling: 10 bytes get a buffer
    // of 11. The size is only a starting point, as the loop grows the buffer when needed.
    qsizetype capacity = S_ISREG(info.st_mode) ? qsizetype(info.st_size) + 1 : 65536;
    bytes.resize(capacity);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return true;
}
