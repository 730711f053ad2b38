#include "platform/base/atomicfile.h"

#include "platform/base/filenamecodec.h"

#include <QList>

#include <algorithm>
#include <atomic>
#include <limits>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
        data += written;
        left -= written;
    }
    return ::fdatasync(fd) == 0;
}

const QByteArray TemporaryInfix(".tmp-");

// "<target>.tmp-<process id>-<counter>": the process that wrote a leftover is
// known from its name.
QByteArray TemporaryName(const QByteArray& target)
{
    static std::atomic<unsigned> counter{0};
    return target + TemporaryInfix + QByteArray::number(::getpid()) + '-' + QByteArray::number(counter++);
}

// The process id in a temporary name made for `name`, or 0 when the name is
// not one.
pid_t WriterOf(const QByteArray& entry, const QByteArray& name)
{
    const QByteArray prefix = name + TemporaryInfix;
    if (!entry.startsWith(prefix))
        return 0;
    const QList<QByteArray> numbers = entry.mid(prefix.size()).split('-');
    const auto isNumber = [](const QByteArray& text) {
        return !text.isEmpty() && text.size() <= 10
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (numbers.size() != 2 || !isNumber(numbers[0]) || !isNumber(numbers[1]))
        return 0;
    const qint64 pid = numbers[0].toLongLong();
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid_t(pid) : 0;
}

bool IsRunning(pid_t pid)
{
    // EPERM: it runs, as another user.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A list file may be a symbolic link to where the list really lives: the file
// that is replaced is the link's final target, so the link stays. Empty when
// the links go round in a loop or cannot be read.
QByteArray FinalTarget(const QByteArray& path)
{
    QByteArray target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(target.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        QByteArray link(qsizetype(info.st_size > 0 ? info.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(target.constData(), link.data(), size_t(link.size()));
        if (length <= 0 || length >= link.size())
            return {};
        link.truncate(length);
        target = link.startsWith('/') ? link : FolderOf(target) + '/' + link;
    }
    return {};
}

// Keeps the permissions of the file being replaced.
void CopyMode(int fd, const struct stat* old)
{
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
    const QByteArray target = FinalTarget(EncodeFileName(path));
    if (target.isEmpty())
        return false;
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.constData(), W_OK) != 0))
        return false;
    const QByteArray folder = FolderOf(target);
    const struct stat* oldMode = exists ? &old : nullptr;
    if (ReplaceViaUnnamedFile(target, folder, bytes, oldMode))
        return true;
    // Only a missing O_TMPFILE or /proc warrants the second way; a full disk
    // would fail there too, but trying costs nothing and leaves nothing behind.
    return ReplaceViaNamedFile(target, bytes, oldMode);
}

void RemoveLeftovers(const QString& path)
{
    const QByteArray target = FinalTarget(EncodeFileName(path));
    if (target.isEmpty())
        return;
    const QByteArray folder = FolderOf(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    DIR* entries = ::opendir(folder.constData());
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        const pid_t writer = WriterOf(QByteArray(entry->d_name), name);
        if (writer != 0 && writer != ::getpid() && !IsRunning(writer))
            ::unlink((folder + '/' + entry->d_name).constData());
    }
    ::closedir(entries);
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
