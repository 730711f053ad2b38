/*
 * Serves byte ranges of a local file through blocking reads, treating its end as provisional while
 * the file has grown lately. The reader opens the descriptor once and shares it with its streams
 * by shared_ptr, so a stream can outlive the reader. Position, stall limit, cancellation and
 * failure belong to each stream under its own mutex; the size history is shared under another, so
 * growth noticed through one stream prolongs waiting in the others. A read at the end looks at the
 * size, waits briefly and looks again until data comes, the time runs out or it is cancelled.
 */
#include "platform/flv/localfilereader.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How often a read waiting at the end of a growing file looks at its size.
constexpr std::chrono::milliseconds GrowthPoll(100);

} // namespace

// The file, open once for every stream of it (reads at an offset share it
// safely), and what its sizes have shown.
struct LocalSource {
    LocalSource(const QByteArray& path, std::chrono::milliseconds growthWait)
        : growthWait(growthWait)
    {
        // Not blocking on a pipe without writer; only a regular file is kept.
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            // From here on -1 stands for a file that could not be opened; size(), the streams and
            // the destructor test for it.
            fd = -1;
        }
        // This first size is only the baseline: growth is noted when a later look finds more.
        lastSize = fd >= 0 ? qint64(info.st_size) : -1;
    }
    ~LocalSource()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    LocalSource(const LocalSource&) = delete;
    LocalSource& operator=(const LocalSource&) = delete;

    // Looks at the size now, and notes growth.
    qint64 size()
    {
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0)
            return -1;
        const qint64 now = info.st_size;
        const std::lock_guard lock(mutex);
        // Growth restarts the wait and a shrink ends it; an unchanged size lets the time already
        // noted run down.
        if (now > lastSize)
            grewAt = Clock::now();
        else if (now < lastSize)
            grewAt.reset();
        lastSize = now;
        return now;
    }

    // How much longer a read at the end waits; zero when the file is taken to
    // be whole.
    std::chrono::milliseconds growthLeft()
    {
        const std::lock_guard lock(mutex);
        if (!grewAt)
            return {};
        // With a growthWait of 5000 ms and growth seen 1200 ms ago, 3800 ms are left; after 6000
        // ms the result is 0, not -1000.
        const auto left = growthWait - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *grewAt);
        return std::max(left, std::chrono::milliseconds(0));
    }

    int fd = -1;
    const std::chrono::milliseconds growthWait;
    std::mutex mutex;
    qint64 lastSize = -1;
    std::optional<Clock::time_point> grewAt;
};

namespace {

class LocalFileStream : public ByteRangeStream {
public:
    // `to` is exclusive, and a negative one means up to the end of the file, wherever that moves.
    // The stall limit equals the growth wait until setStallTimeout() changes it.
    LocalFileStream(std::shared_ptr<LocalSource> source, qint64 from, qint64 to)
        : m_source(std::move(source))
        , m_position(from)
        , m_to(to)
        , m_stall(m_source->growthWait)
    {
        if (m_source->fd < 0)
            m_failure = QStringLiteral("the file could not be opened");
    }

    // Returns the bytes read, 0 at the end of the range or file, and -1 once cancelled or failed.
    qint64 read(char* into, qint64 most) override
    {
        const Clock::time_point start = Clock::now();
        for (;;) {
            std::chrono::milliseconds stall;
            {
                // Checked on every round, so that cancel() ends a read that is waiting. The lock
                // is released before the file is touched, so the other methods are not held up by
                // disk reads.
                const std::lock_guard lock(m_mutex);
                if (m_cancelled || !m_failure.isEmpty())
                    return -1;
                stall = m_stall;
            }
            const qint64 size = m_source->size();
            if (size < 0)
                return fail(QStringLiteral("the file could not be read"));
            // A range up to 500 in a file of 300 bytes ends at 300 for now.
            const qint64 end = m_to >= 0 ? std::min(m_to, size) : size;
            const qint64 position = this->position();
            if (position < end) {
                const qint64 count = std::min({most, end - position, LocalFileReader::MostBytesPerRead});
                // pread() leaves the descriptor's own offset alone, so streams sharing it do not
                // move each other. It may return less than asked for, and the position advances
                // only by what came.
                const ssize_t got = ::pread(m_source->fd, into, size_t(count), off_t(position));
                if (got > 0) {
                    const std::lock_guard lock(m_mutex);
                    m_position += got;
                    return got;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return fail(qt_error_string(errno));
                // Nothing there: cut shorter since its size was looked at.
            } else if (m_to >= 0 && position >= m_to) {
                return 0;
            }
            // At the end of what exists: a file that grew lately is waited on.
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            // The shorter limit wins: 3800 ms of growth wait left and a stall limit of 2000 ms
            // with 500 ms waited give 1500 ms.
            const std::chrono::milliseconds left = std::min(m_source->growthLeft(), stall - waited);
            // Only a range without an end waits for growth; one with an end returns 0 as soon as
            // the file has no more.
            if (m_to >= 0 || left.count() <= 0)
                return 0;
            std::unique_lock lock(m_mutex);
            // The wait releases m_mutex, so cancel() can get in and wake it at once. After a plain
            // timeout the loop looks at the size again.
            m_changed.wait_for(lock, std::min(left, GrowthPoll), [this] { return m_cancelled; });
        }
    }

    bool waitForAnswer() override
    {
        // There is no answer to wait for, as the file was opened or refused along with its source.
        const std::lock_guard lock(m_mutex);
        return !m_cancelled && m_failure.isEmpty();
    }

    bool seek(qint64 offset) override
    {
        const std::lock_guard lock(m_mutex);
        // An offset past the end is accepted; the next read there is treated like one at the end.
        if (m_cancelled || !m_failure.isEmpty() || offset < 0)
            return false;
        m_position = offset;
        return true;
    }

    qint64 position() const override
    {
        const std::lock_guard lock(m_mutex);
        return m_position;
    }

    qint64 size() const override { return m_source->size(); }
    bool honoursRanges() const override { return m_source->fd >= 0; }

    void cancel() override
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }

    bool isCancelled() const override
    {
        const std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

    QString failure() const override
    {
        const std::lock_guard lock(m_mutex);
        return m_failure;
    }

    QString shownReason() const override { return {}; }

    void setStallTimeout(std::chrono::milliseconds timeout) override
    {
        // A read already waiting picks up the new limit on its next round, without being woken for
        // it.
        const std::lock_guard lock(m_mutex);
        m_stall = timeout;
    }

private:
    qint64 fail(const QString& failure)
    {
        // Takes m_mutex, which is not recursive, so read() must call this without holding it. The
        // first failure is kept, and later reads and seeks are refused.
        const std::lock_guard lock(m_mutex);
        if (m_failure.isEmpty())
            m_failure = failure;
        return -1;
    }

    // Must stay declared before m_stall, whose initial value is read through it.
    const std::shared_ptr<LocalSource> m_source;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_position;
    const qint64 m_to;
    std::chrono::milliseconds m_stall;
    bool m_cancelled = false;
    QString m_failure;
};

} // namespace

LocalFileReader::LocalFileReader(const QByteArray& path, std::chrono::milliseconds growthWait)
    : m_source(std::make_shared<LocalSource>(path, growthWait))
{
}

LocalFileReader::~LocalFileReader() = default;

qint64 LocalFileReader::size() const
{
    return m_source->size();
}

std::optional<bool> LocalFileReader::honoursRanges() const
{
    return m_source->fd >= 0;
}

std::unique_ptr<ByteRangeStream> LocalFileReader::openRange(qint64 from, qint64 to) const
{
    return std::make_unique<LocalFileStream>(m_source, from, to);
}

bool LocalFileReader::isGrowing() const
{
    // Does not look at the file itself: growth counts only once size() or a stream's read has
    // noticed it.
    return m_source->growthLeft().count() > 0;
}
