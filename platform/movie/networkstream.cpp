#include "platform/movie/networkstream.h"

#include "platform/movie/networkfailurerelay.h"
#include "platform/net/byterangereader.h"

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace {

constexpr const char* Protocol = "korvalo";

struct KnownSource {
    NetworkStreamSource source;
    // Streams of the address waiting, as libmpv opens them, for the server's
    // first answer.
    std::set<ByteRangeStream*> opening;
};

// Never destroyed: libmpv may open a stream while a core is freed after main().
struct Sources {
    std::mutex mutex;
    quint64 last = 0;
    std::map<QByteArray, KnownSource> byAddress;
};

Sources& KnownSources()
{
    static auto* sources = new Sources;
    return *sources;
}

// One stream libmpv opened: the prefix, then the file's bytes from the source's offset.
struct Stream {
    NetworkStreamSource source;
    std::unique_ptr<ByteRangeStream> body;
    qint64 position = 0; // in what libmpv reads
    bool reported = false;

    qint64 prefixSize() const { return source.prefix.size(); }

    // libmpv ends a file on a read error as at its end, so the movie hears of it here.
    void report()
    {
        if (reported || body->isCancelled() || body->failure().isEmpty())
            return;
        reported = true;
        if (source.relay)
            source.relay->report(body->shownReason());
    }
};

// The streams open, by a number never used again: libmpv may call a stream's
// cancel from another thread while, or after, it closes it, so a cancel
// reaches only a stream still open, and never a later one at the same address.
struct OpenStreams {
    std::mutex mutex;
    std::uintptr_t last = 0;
    std::map<std::uintptr_t, std::unique_ptr<Stream>> streams;
};

OpenStreams& LiveStreams()
{
    static auto* streams = new OpenStreams;
    return *streams;
}

// libmpv calls a stream's read, seek, size and close on one thread, so the
// stream stays while one of them runs.
Stream* OpenStream(void* cookie)
{
    OpenStreams& open = LiveStreams();
    const std::lock_guard lock(open.mutex);
    const auto found = open.streams.find(reinterpret_cast<std::uintptr_t>(cookie));
    return found == open.streams.end() ? nullptr : found->second.get();
}

int64_t Read(void* cookie, char* buffer, uint64_t size)
{
    Stream* stream = OpenStream(cookie);
    if (!stream)
        return MPV_ERROR_GENERIC;
    const qint64 most = qint64(std::min<uint64_t>(size, 1 << 30));
    if (stream->position < stream->prefixSize()) {
        const qint64 count = std::min(most, stream->prefixSize() - stream->position);
        std::memcpy(buffer, stream->source.prefix.constData() + stream->position, size_t(count));
        stream->position += count;
        return count;
    }
    const qint64 offset = stream->source.offset + stream->position - stream->prefixSize();
    if (stream->body->position() != offset && !stream->body->seek(offset)) {
        stream->report();
        return -1;
    }
    const qint64 count = stream->body->read(buffer, most);
    if (count < 0) {
        stream->report();
        return -1;
    }
    if (stream->source.relay)
        stream->source.relay->noteRead(offset, buffer, count);
    stream->position += count;
    return count;
}

int64_t Seek(void* cookie, int64_t offset)
{
    Stream* stream = OpenStream(cookie);
    if (!stream)
        return MPV_ERROR_GENERIC;
    if (offset < 0)
        return MPV_ERROR_GENERIC;
    if (offset >= stream->prefixSize()
        && !stream->body->seek(stream->source.offset + offset - stream->prefixSize())) {
        // A server that answers no ranges cannot go back: libmpv's seek fails.
        stream->report();
        return MPV_ERROR_UNSUPPORTED;
    }
    stream->position = offset;
    return offset;
}

int64_t Size(void* cookie)
{
    Stream* stream = OpenStream(cookie);
    if (!stream)
        return MPV_ERROR_GENERIC;
    if (stream->body->size() < 0 && !stream->body->waitForAnswer())
        stream->report();
    const qint64 size = stream->body->size();
    if (size < 0)
        return MPV_ERROR_UNSUPPORTED;
    return stream->prefixSize() + std::max<qint64>(0, size - stream->source.offset);
}

void Close(void* cookie)
{
    std::unique_ptr<Stream> closed;
    {
        OpenStreams& open = LiveStreams();
        const std::lock_guard lock(open.mutex);
        const auto found = open.streams.find(reinterpret_cast<std::uintptr_t>(cookie));
        if (found == open.streams.end())
            return;
        closed = std::move(found->second);
        open.streams.erase(found);
    }
}

void Cancel(void* cookie)
{
    OpenStreams& open = LiveStreams();
    const std::lock_guard lock(open.mutex);
    if (const auto found = open.streams.find(reinterpret_cast<std::uintptr_t>(cookie)); found != open.streams.end())
        found->second->body->cancel();
}

// Waits for the server's answer while libmpv opens the stream, before it has
// the stream's cancel: forgetting the address cancels the wait instead.
bool WaitForAnswer(const QByteArray& address, ByteRangeStream& body)
{
    Sources& sources = KnownSources();
    {
        const std::lock_guard lock(sources.mutex);
        const auto found = sources.byAddress.find(address);
        if (found == sources.byAddress.end())
            return false;
        found->second.opening.insert(&body);
    }
    const bool answered = body.waitForAnswer();
    const std::lock_guard lock(sources.mutex);
    if (const auto found = sources.byAddress.find(address); found != sources.byAddress.end())
        found->second.opening.erase(&body);
    return answered;
}

int Open(void*, char* uri, mpv_stream_cb_info* info)
{
    const QByteArray address(uri);
    NetworkStreamSource source;
    {
        Sources& sources = KnownSources();
        const std::lock_guard lock(sources.mutex);
        const auto found = sources.byAddress.find(address);
        if (found == sources.byAddress.end())
            return MPV_ERROR_LOADING_FAILED;
        source = found->second.source;
    }
    auto stream = std::make_unique<Stream>(Stream{source, source.reader->openRange(source.offset), 0, false});
    // libmpv takes a stream as seekable or not once, as it opens it. A server
    // that answers no ranges could only seek by sending the file up to the
    // place: its stream is read straight through, as FFmpeg's own http reads
    // it, so the demuxer never looks for the file's end and libmpv seeks
    // within what it has read.
    std::optional<bool> ranges = source.reader->honoursRanges();
    if (!ranges) {
        if (!WaitForAnswer(address, *stream->body)) {
            stream->report();
            return MPV_ERROR_LOADING_FAILED;
        }
        ranges = stream->body->honoursRanges();
    }
    std::uintptr_t number = 0;
    {
        OpenStreams& open = LiveStreams();
        const std::lock_guard lock(open.mutex);
        number = ++open.last;
        open.streams.emplace(number, std::move(stream));
    }
    info->cookie = reinterpret_cast<void*>(number);
    info->read_fn = Read;
    info->seek_fn = *ranges ? Seek : nullptr;
    info->size_fn = Size;
    info->close_fn = Close;
    info->cancel_fn = Cancel;
    return 0;
}

} // namespace

bool AddNetworkStreamProtocol(mpv_handle* mpv)
{
    return mpv_stream_cb_add_ro(mpv, Protocol, nullptr, Open) >= 0;
}

QByteArray NetworkStreamAddress(NetworkStreamSource source)
{
    Sources& sources = KnownSources();
    const std::lock_guard lock(sources.mutex);
    const QByteArray address = QByteArray(Protocol) + "://" + QByteArray::number(++sources.last);
    sources.byAddress.emplace(address, KnownSource{std::move(source), {}});
    return address;
}

void ForgetNetworkStream(const QByteArray& address)
{
    Sources& sources = KnownSources();
    const std::lock_guard lock(sources.mutex);
    const auto found = sources.byAddress.find(address);
    if (found == sources.byAddress.end())
        return;
    for (ByteRangeStream* opening : found->second.opening)
        opening->cancel();
    sources.byAddress.erase(found);
}
