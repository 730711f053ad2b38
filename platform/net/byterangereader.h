#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Bytes of a file from a place in it, read with blocking calls (libmpv's
// threads, the keyframe search). Destroying it, or cancel(), never waits.
class ByteRangeStream {
public:
    virtual ~ByteRangeStream() = default;

    // Up to `most` bytes into `into`; waits for at least one. 0 at the end,
    // -1 when the stream failed (failure() says why) or was cancelled. Every
    // wait is bounded.
    virtual qint64 read(char* into, qint64 most) = 0;
    // Waits, as a read does, until the source has answered; false on failure.
    virtual bool waitForAnswer() = 0;
    // Reads on from `offset` of the file; false at once when it cannot be
    // done, the stream left where it was.
    virtual bool seek(qint64 offset) = 0;
    virtual qint64 position() const = 0;
    // The file's size; -1 while unknown.
    virtual qint64 size() const = 0;
    // Bytes come from the place asked for, not from the file's start.
    virtual bool honoursRanges() const = 0;
    // Makes current and later reads return -1 at once; from any thread.
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
    // Why the stream failed, in a few words; empty while it has not.
    virtual QString failure() const = 0;
    // The failure in words for the person watching; empty for failures with
    // no such words.
    virtual QString shownReason() const = 0;
    // Shorter than the reader's, for a single read where a quicker answer is
    // worth more than patience.
    virtual void setStallTimeout(std::chrono::milliseconds timeout) = 0;
};

// The words a movie's message gives for a source that brought nothing for
// that long, as the readers' streams give them.
inline QString NothingArrivedReason(std::chrono::milliseconds stall)
{
    const long long seconds = (stall.count() + 500) / 1000;
    return seconds == 1 ? QStringLiteral("Nothing arrived for 1 second.")
                        : QStringLiteral("Nothing arrived for %1 seconds.").arg(seconds);
}

// One file read by byte ranges: on a web server (HttpRangeReader) or on this
// machine. What the keyframe search and the stream libmpv reads take.
class ByteRangeReader {
public:
    virtual ~ByteRangeReader() = default;

    // The file's size as last known; -1 until known.
    virtual qint64 size() const = 0;
    // Whether the source answers byte ranges; none until it told.
    virtual std::optional<bool> honoursRanges() const = 0;
    // The bytes from `from` up to `to` (one past the last; -1: to the end of
    // the file).
    virtual std::unique_ptr<ByteRangeStream> openRange(qint64 from, qint64 to = -1) const = 0;
};
