#pragma once

#include "platform/net/byterangereader.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <optional>

struct LocalSource;

// A file on this machine read by byte ranges, as HttpRangeReader reads one on
// a web server, for the keyframe search and the stream libmpv reads. The file
// may grow or shrink while it is read (a recording still being written, one
// cut short): its size is looked at again wherever a read reaches the end
// last seen, no read goes past the size it finds, and a read to the end of a
// file that grew lately waits at the end for more, a little at a time, until
// the file has not grown for the growth wait. Copies share the file.
class LocalFileReader : public ByteRangeReader {
public:
    static constexpr std::chrono::milliseconds GrowthWait = std::chrono::seconds(15);
    // No single read takes more, whatever is asked.
    static constexpr qint64 MostBytesPerRead = 1024 * 1024;

    // path: the file's name in the file system's bytes; only a regular file
    // is read. growthWait: shorter only in tests.
    explicit LocalFileReader(const QByteArray& path, std::chrono::milliseconds growthWait = GrowthWait);
    ~LocalFileReader() override;

    // The file's size, looked at now; -1 when it is no regular file that could
    // be opened.
    qint64 size() const override;
    std::optional<bool> honoursRanges() const override;
    // A stream with a bound (`to`) ends at the file's end as it is; one to the
    // end of the file waits there while the file grows.
    std::unique_ptr<ByteRangeStream> openRange(qint64 from, qint64 to = -1) const override;

    // The file grew within the growth wait, as its sizes looked at showed;
    // false again once it shrank.
    bool isGrowing() const;

private:
    std::shared_ptr<LocalSource> m_source;
};
