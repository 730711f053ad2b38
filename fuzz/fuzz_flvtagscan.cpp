// FLV bytes as a web server sends them, with the size and length it claims:
// the header read from them holds the file header and whole tags of the bytes,
// and reading on for it ends within its bound in a few growing steps; the
// tags scanned are whole, chained and inside the bytes; a keyframe search over
// them reads only within the size claimed, a bounded amount at a time, and
// answers only with a keyframe tag that is there.
//
// Input: the claimed size (8 bytes), the length in seconds (8 bytes, a double),
// the target in ms (8 bytes) and where the bytes were read from (4 bytes), all
// little-endian, then the FLV bytes.

#include "fuzzcheck.h"
#include "platform/flv/flvkeyframesearch.h"
#include "platform/flv/flvtagscan.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

template <typename T>
T Take(const uint8_t*& data, size_t& size)
{
    unsigned char raw[sizeof(T)] = {};
    const size_t count = std::min(size, sizeof(T));
    std::memcpy(raw, data, count);
    data += count;
    size -= count;
    return std::bit_cast<T>(raw);
}

quint32 BigEndian(QByteArrayView bytes, qint64 at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// A tag found at `at` of bytes is one there: a known type, its sizes agreeing.
void CheckTag(QByteArrayView bytes, const FlvTag& tag, qint64 at)
{
    FUZZ_CHECK(at >= 0 && tag.size >= 16 && at <= bytes.size() - tag.size);
    const quint8 type = quint8(bytes[at]);
    FUZZ_CHECK(type == 8 || type == 9 || type == 18);
    FUZZ_CHECK(BigEndian(bytes, at + tag.size - 4) == quint32(tag.size - 4));
    FUZZ_CHECK(tag.timeMs >= 0 && tag.timeMs <= 0xffffffffLL);
    if (tag.keyframe)
        FUZZ_CHECK(type == 9 && quint8(bytes[at + 11]) >> 4 == 1);
}

void CheckHeader(QByteArrayView bytes)
{
    // More bytes wanted means more than there are, and never without bound.
    const qint64 wanted = FlvHeaderBytesWanted(bytes);
    FUZZ_CHECK(wanted == 0 || (wanted > bytes.size() && wanted <= 4 * 1024 * 1024));
    const std::optional<FlvHeader> header = ReadFlvHeader(bytes);
    if (!header)
        return;
    const qint64 fileHeaderSize = BigEndian(bytes, 5);
    FUZZ_CHECK(header->bytes.startsWith(bytes.first(fileHeaderSize)));
    FUZZ_CHECK(header->bytes.mid(fileHeaderSize, 4) == QByteArray(4, '\0'));
    FUZZ_CHECK(header->mediaOffset >= fileHeaderSize + 4 && header->mediaOffset < bytes.size());
    // Each tag is taken once at most, and none of the first picture or sound.
    FUZZ_CHECK(header->bytes.size() <= bytes.size() + 4);
    FUZZ_CHECK(header->firstTimeMs >= 0 && header->firstTimeMs <= 0xffffffffLL);
    // What follows the file header is whole tags, back to back.
    const QByteArrayView kept = QByteArrayView(header->bytes).sliced(fileHeaderSize + 4);
    qint64 at = 0;
    while (at < kept.size()) {
        FUZZ_CHECK(at + 11 <= kept.size());
        const qint64 dataSize = BigEndian(kept, at) & 0xffffff;
        FlvTag tag;
        tag.size = 11 + dataSize + 4;
        CheckTag(kept, tag, at);
        at += tag.size;
    }
}

// The header read as the finder makes it, the bytes standing for the file:
// 32 KB, then on as far as the header wants, each step at least doubling what
// was read, so that the bound is reached in a few requests.
void CheckHeaderReads(QByteArrayView file)
{
    QByteArrayView bytes = file.first(std::min<qint64>(file.size(), 32 * 1024));
    for (int reads = 1;; ++reads) {
        const qint64 wanted = FlvHeaderBytesWanted(bytes);
        if (wanted <= bytes.size() || bytes.size() >= file.size())
            return;
        FUZZ_CHECK(reads < 8);
        FUZZ_CHECK(wanted >= std::min<qint64>(2 * bytes.size(), 4 * 1024 * 1024));
        bytes = file.first(std::min<qint64>(file.size(), wanted));
    }
}

std::vector<FlvTag> CheckScan(QByteArrayView bytes, qint64 offset)
{
    const std::vector<FlvTag> tags = ScanFlvTags(bytes, offset);
    for (size_t i = 0; i < tags.size(); ++i) {
        CheckTag(bytes, tags[i], tags[i].offset - offset);
        if (i > 0)
            FUZZ_CHECK(tags[i].offset == tags[i - 1].end());
    }
    FUZZ_CHECK(tags.empty() || HoldsFlvTag(bytes));
    // The chain found is found again from its first tag.
    if (!tags.empty()) {
        const qint64 first = tags.front().offset - offset;
        const std::vector<FlvTag> again = ScanFlvTags(bytes.sliced(first), tags.front().offset);
        FUZZ_CHECK(again.size() == tags.size());
        for (size_t i = 0; i < tags.size(); ++i)
            FUZZ_CHECK(again[i].offset == tags[i].offset && again[i].size == tags[i].size
                       && again[i].timeMs == tags[i].timeMs && again[i].keyframe == tags[i].keyframe);
    }
    return tags;
}

// The search as the finder runs it, the bytes standing for the file.
void CheckSearch(QByteArrayView bytes, qint64 claimedSize, double seconds, qint64 targetMs)
{
    const std::optional<FlvHeader> header = ReadFlvHeader(bytes.first(std::min<qint64>(bytes.size(), 32 * 1024)));
    if (!header)
        return;
    FlvKeyframeSearch search(*header, claimedSize);
    search.learn({0, bytes.size()}, ScanFlvTags(bytes, 0));
    const bool makesSense = search.setDuration(seconds);
    // As many reads as the finder allows; it stops where a read is asked again.
    FlvKeyframeSearch::Range last;
    for (int reads = 0; reads < 12; ++reads) {
        if (const std::optional<FlvTag> keyframe = search.keyframeFor(targetMs)) {
            FUZZ_CHECK(makesSense && keyframe->keyframe && keyframe->timeMs <= targetMs);
            CheckTag(bytes, *keyframe, keyframe->offset);
            return;
        }
        const FlvKeyframeSearch::Range range = search.nextRead(targetMs);
        if (range.to <= range.from || (range.from == last.from && range.to == last.to))
            return;
        last = range;
        FUZZ_CHECK(makesSense);
        FUZZ_CHECK(range.from >= 0 && range.to <= claimedSize);
        FUZZ_CHECK(range.to - range.from <= FlvKeyframeSearch::MostBytesPerRead);
        const qint64 from = std::min<qint64>(range.from, bytes.size());
        const qint64 to = std::min<qint64>(range.to, bytes.size());
        search.learn(range, ScanFlvTags(bytes.sliced(from, to - from), from));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qint64 claimedSize = Take<qint64>(data, size);
    const double seconds = Take<double>(data, size);
    const qint64 targetMs = Take<qint64>(data, size);
    const quint32 offset = Take<quint32>(data, size);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckHeader(bytes);
    CheckHeaderReads(bytes);
    CheckScan(bytes, offset);
    CheckSearch(bytes, claimedSize, seconds, targetMs);
    return 0;
}
