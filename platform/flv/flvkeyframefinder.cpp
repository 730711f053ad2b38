#include "platform/flv/flvkeyframefinder.h"

#include "platform/flv/flvkeyframesearch.h"
#include "platform/net/byterangereader.h"
#include "platform/net/httprangereader.h"

#include <QTimer>
#include <QtEndian>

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
// A local file's last tag is looked for in this much of its tail first, then
// in four times as much, up to a read's bound.
constexpr qint64 EndRead = 64 * 1024;

} // namespace

// What the finder's thread shares with the finder: the search asked for, the
// read running (to cancel it) and the way back to the finder.
struct FinderWork {
    struct Search {
        quint64 id = 0;
        qint64 targetMs = 0;
        double durationSeconds = 0;
    };

    FinderWork(std::shared_ptr<ByteRangeReader> reader, bool localFile)
        : reader(std::move(reader))
        , localFile(localFile)
    {
    }

    void run();
    std::optional<FlvHeader> readHeader(qint64* fileSize);
    // Whether the index's first, middle and last positions each hold a
    // keyframe's tag.
    bool indexHolds(const FlvHeader& header, qint64 fileSize);
    // The file's last whole tag, given its size: read on from `known` (a
    // whole tag found before, the file since grown), or else found in the
    // file's tail.
    std::optional<FlvTag> findLastTag(const FlvHeader& header, qint64 fileSize, std::optional<FlvTag> known);
    // search: the search the read is for; none for the header. Nothing when
    // the read fails or is not done by the deadline.
    std::optional<QByteArray> readRange(qint64 from, qint64 to, std::optional<quint64> search,
                                        Clock::time_point deadline);
    // False when the search was replaced or dropped meanwhile.
    bool stillWanted(quint64 id);
    void post(std::function<void(FlvKeyframeFinder&)> call);

    const std::shared_ptr<ByteRangeReader> reader;
    const bool localFile;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    std::optional<Search> wanted;
    // The read running, cancelled when the finder goes, and a search's also
    // when the search is dropped.
    ByteRangeStream* running = nullptr;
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
    std::unique_ptr<ByteRangeStream> stream = reader->openRange(from, to);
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
    if (!header)
        return std::nullopt;
    // An index that points where no keyframe is would have libmpv seek to
    // the wrong places: searched as if there were none.
    if (header->hasKeyframeIndex && localFile && !indexHolds(*header, *fileSize))
        header->hasKeyframeIndex = false;
    if (header->hasKeyframeIndex)
        return std::nullopt;
    return header;
}

bool FinderWork::indexHolds(const FlvHeader& header, qint64 fileSize)
{
    const std::vector<qint64>& positions = header.keyframePositions;
    if (positions.empty())
        return false;
    const Clock::time_point deadline = Clock::now() + HeaderTime;
    for (const qint64 position : {positions.front(), positions[positions.size() / 2], positions.back()}) {
        if (position < header.mediaOffset || position > fileSize - FlvTagStartBytes)
            return false;
        const std::optional<QByteArray> start = readRange(position, position + FlvTagStartBytes, std::nullopt, deadline);
        const std::optional<FlvTag> tag = start ? FlvTagStart(*start, position) : std::nullopt;
        if (!tag || !tag->keyframe || tag->end() > fileSize)
            return false;
        // Its PreviousTagSize agrees, as a tag's does.
        const std::optional<QByteArray> field = readRange(tag->end() - 4, tag->end(), std::nullopt, deadline);
        if (!field || field->size() != 4
            || qFromBigEndian<quint32>(field->constData()) != quint32(tag->size - 4))
            return false;
    }
    return true;
}

std::optional<FlvTag> FinderWork::findLastTag(const FlvHeader& header, qint64 fileSize, std::optional<FlvTag> known)
{
    const Clock::time_point deadline = Clock::now() + HeaderTime;
    if (fileSize <= header.mediaOffset)
        return std::nullopt;
    if (known && known->end() == fileSize)
        return known;
    if (known && known->end() < fileSize && fileSize - known->end() <= FlvKeyframeSearch::MostBytesPerRead) {
        const std::optional<QByteArray> bytes = readRange(known->end(), fileSize, std::nullopt, deadline);
        if (!bytes)
            return std::nullopt;
        const std::vector<FlvTag> tags = WalkFlvTags(*bytes, known->end());
        return tags.empty() ? known : tags.back();
    }
    for (qint64 span = EndRead;; span *= 4) {
        const qint64 from = std::max(header.mediaOffset, fileSize - std::min(span, FlvKeyframeSearch::MostBytesPerRead));
        const std::optional<QByteArray> bytes = readRange(from, fileSize, std::nullopt, deadline);
        if (!bytes)
            return std::nullopt;
        const std::vector<FlvTag> tags = ScanFlvTags(*bytes, from);
        if (!tags.empty())
            return tags.back();
        if (from == header.mediaOffset || span >= FlvKeyframeSearch::MostBytesPerRead)
            return std::nullopt;
    }
}

void FinderWork::run()
{
    qint64 fileSize = -1;
    const std::optional<FlvHeader> header = readHeader(&fileSize);
    post([header](FlvKeyframeFinder& finder) { finder.takeHeader(header); });
    std::optional<FlvKeyframeSearch> tags;
    if (header)
        tags.emplace(*header, fileSize);
    // A local file's last whole tag: its end is where the search sees the
    // file end, so a tag cut off by a writer still at work, or by a crash,
    // is never waited for.
    std::optional<FlvTag> lastTag;
    const auto checkEnd = [&](bool first) {
        const qint64 size = reader->size();
        if (!first && size == fileSize)
            return;
        const bool grown = !first && size > fileSize;
        fileSize = size;
        const std::optional<FlvTag> found = size < 0 ? std::nullopt : findLastTag(*header, size, grown ? lastTag : std::nullopt);
        if (!found || (lastTag && found->offset == lastTag->offset && found->end() == lastTag->end())) {
            if (!found)
                tags->setFileSize(size);
            return;
        }
        lastTag = found;
        tags->setFileSize(found->end());
        tags->learn({found->offset, found->end()}, {*found});
        post([last = *found, grown](FlvKeyframeFinder& finder) { finder.takeEnd(last, grown); });
    };
    if (tags && localFile)
        checkEnd(true);

    for (;;) {
        Search search;
        {
            std::unique_lock lock(mutex);
            const auto woken = [this] { return stopped || wanted.has_value(); };
            if (tags && localFile)
                wake.wait_for(lock, FlvKeyframeFinder::EndCheckInterval, woken);
            else
                wake.wait(lock, woken);
            if (stopped)
                return;
        }
        if (tags && localFile)
            checkEnd(false);
        {
            const std::lock_guard lock(mutex);
            if (!wanted)
                continue;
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
        // A local file's own length is the freshest.
        double durationSeconds = search.durationSeconds;
        if (lastTag && lastTag->timeMs > header->firstTimeMs)
            durationSeconds = (lastTag->timeMs - header->firstTimeMs) / 1000.0;
        // The server's size and the file's length together make no sense, so
        // no guess from them could: every seek is left to libmpv. A local
        // file may make sense once it has grown.
        if (!tags || !tags->setDuration(durationSeconds)) {
            answer(std::nullopt, localFile && tags);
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

FlvKeyframeFinder::FlvKeyframeFinder(std::shared_ptr<ByteRangeReader> reader, QObject* parent)
    : FlvKeyframeFinder(std::move(reader), Source::WebServer, parent)
{
}

FlvKeyframeFinder::FlvKeyframeFinder(std::shared_ptr<ByteRangeReader> reader, Source source, QObject* parent)
    : QObject(parent)
    , m_work(std::make_shared<FinderWork>(std::move(reader), source == Source::LocalFile))
    , m_localFile(source == Source::LocalFile)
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
    if (m_localFile && !(durationSeconds > 0) && m_endSeconds > 0)
        durationSeconds = m_endSeconds;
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

void FlvKeyframeFinder::takeEnd(const FlvTag& last, bool grown)
{
    if (!m_header)
        return;
    m_endSeconds = (last.timeMs - m_header->firstTimeMs) / 1000.0;
    emit endFound(m_endSeconds, grown);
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
