#include "platform/flv/flvtagscan.h"

#include <algorithm>
#include <cstring>

namespace {

enum TagType : quint8 { Audio = 8, Video = 9, Script = 18 };

constexpr qint64 FileHeaderSize = 9;
constexpr qint64 TagHeaderSize = 11;
constexpr qint64 PreviousSizeField = 4;
// Tags that must chain before a place in unknown bytes is taken for the start of one.
constexpr int ChainToConfirm = 3;

quint32 BigEndian(QByteArrayView bytes, qint64 at, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// The tag whose header starts at `at`, if the header is there and looks like one.
std::optional<FlvTag> TagHeaderAt(QByteArrayView bytes, qint64 at)
{
    if (at < 0 || at + TagHeaderSize > bytes.size())
        return std::nullopt;
    // Encrypted tags, reserved bits and stream ids other than 0 are not in files players read.
    const quint8 type = quint8(bytes[at]);
    if ((type != Audio && type != Video && type != Script) || BigEndian(bytes, at + 8, 3) != 0)
        return std::nullopt;
    const qint64 dataSize = BigEndian(bytes, at + 1, 3);
    if (dataSize == 0)
        return std::nullopt;
    FlvTag tag;
    tag.offset = at;
    tag.size = TagHeaderSize + dataSize + PreviousSizeField;
    tag.timeMs = BigEndian(bytes, at + 4, 3) | (qint64(quint8(bytes[at + 7])) << 24);
    return tag;
}

// Whether the tag at `at`, whose header and the two bytes after it are in
// the bytes, starts a picture a decoder can start from.
bool StartsKeyframe(QByteArrayView bytes, const FlvTag& tag, qint64 at)
{
    const quint8 flags = quint8(bytes[at + TagHeaderSize]);
    const bool avcConfiguration = tag.size > TagHeaderSize + PreviousSizeField + 1 && (flags & 0x0f) == 7
                                  && bytes[at + TagHeaderSize + 1] == 0;
    // H.264 configuration is marked as a keyframe too, but starts no picture.
    return bytes[at] == Video && (flags >> 4) == 1 && !avcConfiguration;
}

// The tag at `at`, if it is all there and its PreviousTagSize field agrees.
std::optional<FlvTag> WholeTagAt(QByteArrayView bytes, qint64 at)
{
    std::optional<FlvTag> tag = TagHeaderAt(bytes, at);
    if (!tag || tag->end() > bytes.size()
        || BigEndian(bytes, tag->end() - PreviousSizeField, 4) != tag->size - PreviousSizeField)
        return std::nullopt;
    tag->keyframe = StartsKeyframe(bytes, *tag, at);
    return tag;
}

std::optional<FlvTag> ChainStartAt(QByteArrayView bytes, qint64 at)
{
    const std::optional<FlvTag> first = WholeTagAt(bytes, at);
    qint64 next = at;
    for (int i = 0; i < ChainToConfirm - 1; ++i) {
        const std::optional<FlvTag> tag = WholeTagAt(bytes, next);
        if (!tag)
            return std::nullopt;
        next = tag->end();
    }
    return TagHeaderAt(bytes, next) ? first : std::nullopt;
}

enum class Kind { Script, VideoConfiguration, AudioConfiguration, Media };

Kind KindOf(QByteArrayView bytes, const FlvTag& tag)
{
    const quint8 type = quint8(bytes[tag.offset]);
    if (type == Script)
        return Kind::Script;
    const quint8 flags = quint8(bytes[tag.offset + TagHeaderSize]);
    const bool firstPacket = tag.size > TagHeaderSize + PreviousSizeField + 1 && bytes[tag.offset + TagHeaderSize + 1] == 0;
    if (type == Video && (flags & 0x0f) == 7 && firstPacket)
        return Kind::VideoConfiguration;
    if (type == Audio && (flags >> 4) == 10 && firstPacket)
        return Kind::AudioConfiguration;
    return Kind::Media;
}

// Reads AMF0, the encoding of script tags, far enough to find a keyframe index.
class AmfReader {
public:
    explicit AmfReader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool ok() const { return !m_failed; }
    int peek() const { return m_at < m_bytes.size() ? quint8(m_bytes[m_at]) : -1; }

    quint32 number(int count)
    {
        const QByteArrayView field = take(count);
        return ok() ? BigEndian(field, 0, count) : 0;
    }

    QByteArrayView take(qint64 count)
    {
        if (m_failed || count > m_bytes.size() - m_at) {
            m_failed = true;
            return {};
        }
        m_at += count;
        return m_bytes.sliced(m_at - count, count);
    }

    QByteArrayView string() { return take(number(2)); }

    // Calls visit(name) for each pair of an object or ECMA array, with the
    // reader at the value, which visit reads or skips; visit returns false to stop.
    template <typename Visit>
    void readPairs(Visit visit)
    {
        while (ok()) {
            const QByteArrayView name = string();
            if (name.isEmpty()) {
                take(1); // the end marker
                return;
            }
            if (!visit(name))
                return;
        }
    }

    void skipValue(int depth)
    {
        // Deep nesting is no metadata a writer makes; it is not followed.
        if (depth > 8) {
            m_failed = true;
            return;
        }
        switch (number(1)) {
        case 0: take(8); break;  // number
        case 1: take(1); break;  // boolean
        case 2: string(); break;
        case 5:                  // null
        case 6: break;           // undefined
        case 7: take(2); break;  // reference
        case 8: take(4); [[fallthrough]]; // ECMA array: a count, then pairs
        case 3: readPairs([&](QByteArrayView) { skipValue(depth + 1); return ok(); }); break;
        case 10:
            for (quint32 count = number(4); count > 0 && ok(); --count)
                skipValue(depth + 1);
            break;
        case 11: take(10); break; // date
        case 12: take(number(4)); break; // long string
        default: m_failed = true;
        }
    }

private:
    QByteArrayView m_bytes;
    qint64 m_at = 0;
    bool m_failed = false;
};

// Whether a script tag's data is metadata listing the file positions of
// keyframes; those that read as numbers go to *positions.
bool ListsKeyframes(QByteArrayView data, std::vector<qint64>* positions)
{
    AmfReader amf(data);
    if (amf.number(1) != 2 || amf.string() != "onMetaData")
        return false;
    const quint32 type = amf.number(1);
    if (type == 8)
        amf.take(4);
    else if (type != 3)
        return false;
    bool lists = false;
    amf.readPairs([&](QByteArrayView name) {
        if (name != "keyframes" || amf.peek() != 3) {
            amf.skipValue(1);
            return amf.ok();
        }
        amf.take(1);
        amf.readPairs([&](QByteArrayView inner) {
            if (inner == "filepositions" && amf.peek() == 10) {
                amf.take(1);
                const quint32 count = amf.number(4);
                lists = count > 0;
                for (quint32 i = 0; i < count && amf.number(1) == 0; ++i) {
                    const QByteArrayView field = amf.take(8);
                    if (!amf.ok())
                        break;
                    double position = 0;
                    const quint64 bits = (quint64(BigEndian(field, 0, 4)) << 32) | BigEndian(field, 4, 4);
                    std::memcpy(&position, &bits, sizeof position);
                    // Written so that NaN fails.
                    if (!(position >= 0 && position < 9.0e18))
                        break;
                    positions->push_back(qint64(position));
                }
                return false;
            }
            amf.skipValue(2);
            return amf.ok();
        });
        return false;
    });
    return lists;
}

// Codec configuration is looked for this far into the media at most: a stream
// the file header announces but that has no tag by then is taken to be absent.
constexpr qint64 ConfigurationWithinMs = 1000;
// The header read gives up past this, whatever the file holds.
constexpr qint64 MostHeaderBytes = 4 * 1024 * 1024;
// Reading on a few bytes at a time would cost a request each; reading on as
// much again as was read reaches the bound above in a few, whatever comes
// before the header's end.
constexpr qint64 LeastHeaderReadOn = 32 * 1024;

enum Stream { VideoStream, AudioStream };

struct HeaderWalk {
    std::optional<FlvHeader> header;
    // Where the walk stopped for want of bytes, or -1 where the tags broke
    // off or were all read.
    qint64 cutAt = -1;
    // Per stream: a tag of it seen; its codec needs configuration; configuration seen.
    bool streamSeen[2] = {};
    bool needsConfiguration[2] = {};
    bool configured[2] = {};
    bool announced[2] = {};
    // The tag cut off is one the header would keep.
    bool cutTagKept = false;
    qint64 lastMediaTimeMs = 0;
};

HeaderWalk WalkHeader(QByteArrayView bytes)
{
    HeaderWalk walk;
    if (bytes.size() < FileHeaderSize || !bytes.startsWith("FLV"))
        return walk;
    const qint64 fileHeaderSize = BigEndian(bytes, 5, 4);
    if (fileHeaderSize < FileHeaderSize)
        return walk;
    if (fileHeaderSize > bytes.size()) {
        walk.cutAt = fileHeaderSize;
        return walk;
    }
    const quint8 flags = quint8(bytes[4]);
    walk.announced[VideoStream] = flags & 0x01;
    walk.announced[AudioStream] = flags & 0x04;

    FlvHeader header;
    // The field before the first tag is always 0.
    header.bytes = bytes.first(fileHeaderSize).toByteArray() + QByteArray(PreviousSizeField, '\0');
    bool seen[3] = {};
    qint64 at = fileHeaderSize + PreviousSizeField;
    for (;;) {
        // The flags after a tag's header tell its kind.
        const std::optional<FlvTag> start = TagHeaderAt(bytes, at);
        if (!start || at + TagHeaderSize + 2 > bytes.size()) {
            if (at + TagHeaderSize + 2 > bytes.size())
                walk.cutAt = at;
            break;
        }
        const quint8 type = quint8(bytes[at]);
        const quint8 tagFlags = quint8(bytes[at + TagHeaderSize]);
        const std::optional<FlvTag> tag = WholeTagAt(bytes, at);
        const bool cut = start->end() > bytes.size();
        if (!tag && !cut)
            break;
        const Kind kind = KindOf(bytes, *start);
        bool& kindSeen = seen[int(kind)];
        // Before the first picture or sound every such tag is kept; after it, only
        // configuration of a kind not yet seen.
        const bool kept = kind != Kind::Media && !(header.mediaOffset != 0 && (kind == Kind::Script || kindSeen));
        if (cut && kind != Kind::Media) {
            walk.cutAt = at;
            walk.cutTagKept = kept;
            break;
        }
        if (type != Script) {
            const Stream stream = type == Video ? VideoStream : AudioStream;
            walk.streamSeen[stream] = true;
            if (kind == Kind::Media)
                walk.needsConfiguration[stream] = stream == VideoStream ? (tagFlags & 0x0f) == 7 : (tagFlags >> 4) == 10;
            else
                walk.configured[stream] = true;
        }
        // Pictures and sound are passed over by their size alone, so a large
        // first picture needs no reading.
        if (kind == Kind::Media) {
            if (header.mediaOffset == 0) {
                header.mediaOffset = start->offset;
                header.firstTimeMs = start->timeMs;
            }
            walk.lastMediaTimeMs = start->timeMs;
        }
        if (cut) {
            walk.cutAt = at;
            break;
        }
        at = tag->end();
        if (!kept)
            continue;
        kindSeen = true;
        const QByteArrayView tagBytes = bytes.sliced(tag->offset, tag->size);
        if (kind == Kind::Script && ListsKeyframes(tagBytes.sliced(TagHeaderSize), &header.keyframePositions))
            header.hasKeyframeIndex = true;
        header.bytes += tagBytes;
    }
    if (header.mediaOffset != 0)
        walk.header = std::move(header);
    return walk;
}

} // namespace

std::optional<FlvHeader> ReadFlvHeader(QByteArrayView bytes)
{
    return WalkHeader(bytes).header;
}

qint64 FlvHeaderBytesWanted(QByteArrayView bytes)
{
    const HeaderWalk walk = WalkHeader(bytes);
    if (walk.cutAt < 0 || bytes.size() >= MostHeaderBytes)
        return 0;
    if (walk.header) {
        // An index makes the header read needless.
        if (walk.header->hasKeyframeIndex)
            return 0;
        bool complete = !walk.cutTagKept;
        const bool lookedFarEnough = walk.lastMediaTimeMs - walk.header->firstTimeMs > ConfigurationWithinMs;
        for (const Stream stream : {VideoStream, AudioStream}) {
            if (walk.needsConfiguration[stream] && !walk.configured[stream])
                complete = false;
            if (walk.announced[stream] && !walk.streamSeen[stream] && !lookedFarEnough)
                complete = false;
        }
        if (complete)
            return 0;
    }
    const std::optional<FlvTag> cutTag = TagHeaderAt(bytes, walk.cutAt);
    const qint64 cutTagEnd = cutTag ? cutTag->end() : walk.cutAt;
    const qint64 readOn = std::max(LeastHeaderReadOn, qint64(bytes.size()));
    return std::min(MostHeaderBytes, std::max(cutTagEnd + TagHeaderSize + 2, bytes.size() + readOn));
}

bool HoldsFlvTag(QByteArrayView bytes)
{
    for (qint64 at = 0; at + TagHeaderSize <= bytes.size(); ++at) {
        if (WholeTagAt(bytes, at))
            return true;
    }
    return false;
}

std::vector<FlvTag> ScanFlvTags(QByteArrayView bytes, qint64 offset)
{
    std::vector<FlvTag> tags;
    std::optional<FlvTag> tag;
    for (qint64 at = 0; at + TagHeaderSize <= bytes.size() && !tag; ++at)
        tag = ChainStartAt(bytes, at);
    for (; tag; tag = WholeTagAt(bytes, tag->end())) {
        FlvTag found = *tag;
        found.offset += offset;
        tags.push_back(found);
    }
    return tags;
}

std::vector<FlvTag> WalkFlvTags(QByteArrayView bytes, qint64 offset)
{
    std::vector<FlvTag> tags;
    for (std::optional<FlvTag> tag = WholeTagAt(bytes, 0); tag; tag = WholeTagAt(bytes, tag->end())) {
        FlvTag found = *tag;
        found.offset += offset;
        tags.push_back(found);
    }
    return tags;
}

std::optional<FlvTag> FlvTagStart(QByteArrayView bytes, qint64 offset)
{
    std::optional<FlvTag> tag = TagHeaderAt(bytes, 0);
    if (!tag || bytes.size() < FlvTagStartBytes)
        return std::nullopt;
    tag->keyframe = StartsKeyframe(bytes, *tag, 0);
    tag->offset += offset;
    return tag;
}
