#include "platform/flv/flvkeyframefinder.h"

#include "platform/flv/flvkeyframesearch.h"
#include "platform/net/httprangereader.h"
#include "platform/net/httprangestream.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Metadata and codec configuration mostly fit in this many bytes; the header
// asks for more where they do not.
constexpr qint64 HeaderRead = 32 * 1024;
// The header's reads together end by then, whatever the server sends: a
// search waits on them.
constexpr std::chrono::milliseconds HeaderTime = std::chrono::seconds(15);
// A search reading more than this, or taking longer, gives way to libmpv's own
// seek. Reads that double from 32 KB inside large tags reach a read's bound in 7.
constexpr int MostReads = 12;
constexpr std::chrono::milliseconds SearchTime = std::chrono::seconds(8);
// A search read that brings nothing this long gives way as well: the seek
// waits on it.
constexpr std::chrono::milliseconds ReadStall = std::chrono::seconds(5);

} // namespace

// What the finder's thread shares with the finder: the search asked for, the
// read running (to cancel it) and the way back to the finder.
struct FinderWork {
    struct Search {
        quint64 id = 0;
        qint64 targetMs = 0;
        double durationSeconds = 0;
    };

    explicit FinderWork(std::shared_ptr<HttpRangeReader> reader) : reader(std::move(reader)) {}

    void run();
    std::optional<FlvHeader> readHeader(qint64* fileSize);
    // search: the search the read is for; none for the header. Nothing when
    // the read fails or is not done by the deadline.
    std::optional<QByteArray> readRange(qint64 from, qint64 to, std::optional<quint64> search,
                                        Clock::time_point deadline);
    // False when the search was replaced or dropped meanwhile.
    bool stillWanted(quint64 id);
    void post(std::function<void(FlvKeyframeFinder&)> call);

    const std::shared_ptr<HttpRangeReader> reader;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    std::optional<Search> wanted;
    // The read running, cancelled when the finder goes, and a search's also
    // when the search is dropped.
    HttpRangeStream* running = nullptr;
    bool runningForSearch = false;

    std::mutex finderMutex;
    FlvKeyframeFinder* finder = nullptr;
};

void FinderWork::post(std::function<void(FlvKeyframeFinder&)> call)
{
    const std::lock_guard lock(finderMutex);
    if (FlvKeyframeFinder* target = finder)
        QMetaObject::invokeMethod(target, [target, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
}

bool FinderWork::stillWanted(quint64 id)
{
    const std::lock_guard lock(mutex);
    return !stopped && wanted && wanted->id == id;
}

std::optional<QByteArray> FinderWork::readRange(qint64 from, qint64 to, std::optional<quint64> search,
                                               Clock::time_point deadline)
{
    std::unique_ptr<HttpRangeStream> stream = reader->open(from, to);
    {
        const std::lock_guard lock(mutex);
        if (stopped || (search && (!wanted || wanted->id != *search)))
            return std::nullopt;
        running = stream.get();
        runningForSearch = search.has_value();
    }
    // Each wait ends by the deadline: a server that drips its bytes would
    // never meet the stall timeout.
    bool late = false;
    const auto inTime = [&] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        late = left.count() <= 0;
        if (!late)
            stream->setStallTimeout(std::min(ReadStall, left));
        return !late;
    };
    QByteArray bytes(to - from, Qt::Uninitialized);
    qint64 filled = 0;
    // A server that sends the whole file in place of the bytes asked for
    // cannot be searched, and is left at once.
    const bool answered = inTime() && stream->waitForAnswer() && stream->honoursRanges();
    while (answered && filled < bytes.size() && inTime()) {
        const qint64 count = stream->read(bytes.data() + filled, bytes.size() - filled);
        if (count <= 0)
            break;
        filled += count;
    }
    const bool ranges = stream->honoursRanges();
    const bool failed = late || !stream->failure().isEmpty() || stream->isCancelled();
    {
        const std::lock_guard lock(mutex);
        running = nullptr;
    }
    if (failed || !ranges)
        return std::nullopt;
    bytes.truncate(filled);
    return bytes;
}

std::optional<FlvHeader> FinderWork::readHeader(qint64* fileSize)
{
    const Clock::time_point deadline = Clock::now() + HeaderTime;
    std::optional<QByteArray> bytes = readRange(0, HeaderRead, std::nullopt, deadline);
    // A large first picture (an HD recording's) leaves the codec
    // configuration past the first read: read on as far as the header wants.
    while (bytes) {
        const qint64 wanted = FlvHeaderBytesWanted(*bytes);
        const qint64 size = reader->size();
        if (wanted <= bytes->size() || (size >= 0 && bytes->size() >= size))
            break;
        const std::optional<QByteArray> more
            = readRange(bytes->size(), size >= 0 ? std::min(wanted, size) : wanted, std::nullopt, deadline);
        if (!more || more->isEmpty())
            return std::nullopt;
        *bytes += *more;
    }
    *fileSize = reader->size();
    if (!bytes || *fileSize < 0)
        return std::nullopt;
    std::optional<FlvHeader> header = ReadFlvHeader(*bytes);
    if (!header || header->hasKeyframeIndex)
        return std::nullopt;
    return header;
}

void FinderWork::run()
{
    qint64 fileSize = -1;
    const std::optional<FlvHeader> header = readHeader(&fileSize);
    post([header](FlvKeyframeFinder& finder) { finder.takeHeader(header); });
    std::optional<FlvKeyframeSearch> tags;
    if (header)
        tags.emplace(*header, fileSize);

    for (;;) {
        Search search;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopped || wanted; });
            if (stopped)
                return;
            search = *wanted;
        }
        const auto answer = [this, &search](std::optional<FlvTag> keyframe, bool usable, bool reachable = true) {
            {
                const std::lock_guard lock(mutex);
                if (!wanted || wanted->id != search.id)
                    return;
                wanted.reset();
            }
            post([id = search.id, keyframe, usable, reachable](FlvKeyframeFinder& finder) {
                finder.answer(id, keyframe, usable, reachable);
            });
        };
        // The server's size and the file's length together make no sense, so
        // no guess from them could: every seek is left to libmpv.
        if (!tags || !tags->setDuration(search.durationSeconds)) {
            answer(std::nullopt, false);
            continue;
        }
        const qint64 targetMs = header->firstTimeMs + search.targetMs;
        const Clock::time_point deadline = Clock::now() + SearchTime;
        FlvKeyframeSearch::Range last;
        for (int reads = 0;; ++reads) {
            if (!stillWanted(search.id))
                break;
            if (const std::optional<FlvTag> keyframe = tags->keyframeFor(targetMs)) {
                answer(keyframe, true);
                break;
            }
            const FlvKeyframeSearch::Range next = tags->nextRead(targetMs);
            const bool again = next.from == last.from && next.to == last.to;
            if (next.to <= next.from || again || reads >= MostReads || Clock::now() >= deadline) {
                answer(std::nullopt, true);
                break;
            }
            last = next;
            const std::optional<QByteArray> bytes = readRange(next.from, next.to, search.id, deadline);
            if (!bytes) {
                // A read may just have met a bad moment: the next seek searches again.
                answer(std::nullopt, true);
                break;
            }
            const std::vector<FlvTag> found = ScanFlvTags(*bytes, next.from);
            // As much as a read may bring, and not one tag in it: the server
            // sends no FLV there (zeros up to a size it only claims, say), and
            // the size, which every guess comes from, is not the file's.
            if (found.empty() && bytes->size() >= FlvKeyframeSearch::MostBytesPerRead && !HoldsFlvTag(*bytes)) {
                answer(std::nullopt, false, false);
                break;
            }
            tags->learn(next, found);
        }
    }
}

bool FlvKeyframeFinder::Applies(const QString& location)
{
    return HttpRangeReader::Applies(location);
}

FlvKeyframeFinder::FlvKeyframeFinder(std::shared_ptr<HttpRangeReader> reader, QObject* parent)
    : QObject(parent)
    , m_work(std::make_shared<FinderWork>(std::move(reader)))
{
    m_work->finder = this;
    // Read now, while the movie starts, so that a seek waits for less.
    std::thread([work = m_work] { work->run(); }).detach();
}

FlvKeyframeFinder::~FlvKeyframeFinder()
{
    {
        const std::lock_guard lock(m_work->finderMutex);
        m_work->finder = nullptr;
    }
    const std::lock_guard lock(m_work->mutex);
    m_work->stopped = true;
    if (m_work->running)
        m_work->running->cancel();
    m_work->wake.notify_all();
}

double FlvKeyframeFinder::startSeconds() const
{
    return m_header ? m_header->firstTimeMs / 1000.0 : 0;
}

QByteArray FlvKeyframeFinder::headerBytes() const
{
    return m_header ? m_header->bytes : QByteArray();
}

void FlvKeyframeFinder::find(double seconds, double durationSeconds)
{
    cancel();
    // No length yet (or none libmpv could tell), or no time: libmpv seeks.
    // Answered later, as the others are, and only while this search stands.
    if (!m_usable || !(durationSeconds > 0) || std::isinf(durationSeconds) || std::isnan(seconds)) {
        QTimer::singleShot(0, this, [this, search = m_search] { answer(search, std::nullopt, true); });
        return;
    }
    // Past the longest FLV is past the end of this one.
    const qint64 targetMs = std::llround(std::clamp(seconds, 0.0, FlvKeyframeSearch::LongestSeconds) * 1000);
    const std::lock_guard lock(m_work->mutex);
    m_work->wanted = FinderWork::Search{m_search, targetMs, durationSeconds};
    m_work->wake.notify_all();
}

void FlvKeyframeFinder::cancel()
{
    ++m_search;
    // The header read goes on: every search needs it.
    const std::lock_guard lock(m_work->mutex);
    m_work->wanted.reset();
    if (m_work->running && m_work->runningForSearch)
        m_work->running->cancel();
}

void FlvKeyframeFinder::takeHeader(std::optional<FlvHeader> header)
{
    m_header = std::move(header);
    if (!m_header)
        m_usable = false;
}

void FlvKeyframeFinder::answer(quint64 search, std::optional<FlvTag> keyframe, bool usable, bool reachable)
{
    m_usable = m_usable && usable;
    if (search != m_search)
        return;
    if (keyframe)
        emit found(keyframe->offset, (keyframe->timeMs - m_header->firstTimeMs) / 1000.0);
    else if (!reachable)
        emit unreachable();
    else
        emit failed();
}
