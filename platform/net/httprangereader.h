#pragma once

#include "platform/net/byterangereader.h"
#include "platform/net/httpsource.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class HttpRangeStream;

// One http or https address read by byte ranges over Qt Network on a thread
// of its own, for readers that block (libmpv's threads, the keyframe search):
// every request made from this object uses the same address, parsed once, and
// judges the server's answers alike (the file's size may not change between
// them). Certificates are checked against the system's store, or the file
// SSL_CERT_FILE names; redirects are followed to http and https only, a few
// at most; nothing is asked compressed. Its requests share their
// connections (a few at most, reused, closed with the reader), so any number
// of seeks leaves none behind. Copies share the address and size.
class HttpRangeReader : public ByteRangeReader {
public:
    // A read that brings nothing for this long fails.
    static constexpr std::chrono::milliseconds StallTimeout = std::chrono::seconds(15);
    static constexpr int MostRedirects = HttpSource::MostRedirects;

    // Whether a location (as MovieLocation gives it) is one this reads.
    static bool Applies(const QString& location);

    // stallTimeout: shorter only in tests.
    explicit HttpRangeReader(const QString& location, std::chrono::milliseconds stallTimeout = StallTimeout);
    ~HttpRangeReader() override;

    const QUrl& url() const;
    // The file's size as the server gave it; -1 until an answer told.
    qint64 size() const override;
    // Whether the server answers byte ranges, as its latest answer showed;
    // none until an answer told.
    std::optional<bool> honoursRanges() const override;

    // The bytes from `from` up to `to` (one past the last; -1: to the end of
    // the file), asked for at once.
    std::unique_ptr<HttpRangeStream> open(qint64 from, qint64 to = -1) const;
    std::unique_ptr<ByteRangeStream> openRange(qint64 from, qint64 to = -1) const override;

private:
    std::shared_ptr<HttpSource> m_source;
};
