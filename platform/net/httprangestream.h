#pragma once

#include "platform/net/byterangereader.h"

#include <QString>

#include <chrono>
#include <memory>

struct HttpSource;
struct StreamState;

// Bytes of a file on a web server from a place in it, read with blocking
// calls from any thread but the network's (see HttpRangeReader). Holds at
// most about a megabyte: the server is read only as fast as this is. A
// connection that drops before the bytes asked for are in is asked again once,
// from where it stopped. Destroying it, or cancel(), never waits.
class HttpRangeStream : public ByteRangeStream {
public:
    HttpRangeStream(std::shared_ptr<HttpSource> source, qint64 from, qint64 to);
    ~HttpRangeStream() override;
    HttpRangeStream(const HttpRangeStream&) = delete;
    HttpRangeStream& operator=(const HttpRangeStream&) = delete;

    // Up to `most` bytes into `into`; waits for at least one. 0 at the end,
    // -1 when the stream failed (failure() says why) or was cancelled. A read
    // that brings nothing within the stall timeout fails.
    qint64 read(char* into, qint64 most) override;
    // Waits, as a read does, until the server has answered; false on failure.
    bool waitForAnswer() override;
    // Reads on from `offset` of the file. Where the server answers no ranges,
    // only within what is held; false at once when it cannot be done, the
    // stream left where it was.
    bool seek(qint64 offset) override;
    qint64 position() const override;
    // The file's size; -1 while unknown.
    qint64 size() const override;
    // The server answered the range asked for (a 206), not the whole file.
    bool honoursRanges() const override;
    // Makes current and later reads return -1 at once; from any thread.
    void cancel() override;
    bool isCancelled() const override;
    // Why the stream failed, in a few words; empty while it has not.
    QString failure() const override;
    // The failure in words for the person watching (a certificate the
    // system does not trust, say); empty for failures with no such words.
    QString shownReason() const override;
    // Shorter than the reader's, for a single read where a quicker answer is
    // worth more than patience.
    void setStallTimeout(std::chrono::milliseconds timeout) override;

private:
    std::shared_ptr<StreamState> m_state;
};
