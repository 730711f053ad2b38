#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// One tag of an FLV file, as found in bytes read from a known place in it.
struct FlvTag {
    qint64 offset = 0; // where its header starts in the file
    qint64 size = 0;   // header, data and the PreviousTagSize field after them
    qint64 timeMs = 0;
    bool keyframe = false; // a picture a decoder can start from

    qint64 end() const { return offset + size; }
};

// What a reader needs before it is handed an FLV's tags from a keyframe on.
struct FlvHeader {
    // The file header with the metadata and codec configuration tags, ready to
    // be put before such tags.
    QByteArray bytes;
    // Where the first tag of pictures or sound starts, and its time.
    qint64 mediaOffset = 0;
    qint64 firstTimeMs = 0;
    // The metadata lists where the keyframes are, so a reader seeks by itself.
    bool hasKeyframeIndex = false;
    // The file positions the index lists, as far as they read as numbers.
    std::vector<qint64> keyframePositions;
};

// Reads the header from a file's first bytes; nothing when they are not an FLV
// or end before the header of its first tag of pictures or sound. Codec
// configuration found further on in the bytes is taken too, as some writers
// put it there.
std::optional<FlvHeader> ReadFlvHeader(QByteArrayView bytes);
// How many bytes from a file's start ReadFlvHeader wants, given its first
// `bytes`: 0 when they suffice or can be no FLV header, else at least twice
// bytes.size() (32 KB more for fewer), never past a few megabytes. More are
// wanted while the header has not reached its first picture or sound, or a
// stream the file announces is missing its codec configuration near the start.
qint64 FlvHeaderBytesWanted(QByteArrayView bytes);

// The whole tags found in bytes read from `offset` of an FLV file, in file
// order. The first is where a chain of tags begins whose PreviousTagSize fields
// agree, so stray bytes that look like a tag header are passed over; the scan
// ends where the chain breaks or the bytes end.
std::vector<FlvTag> ScanFlvTags(QByteArrayView bytes, qint64 offset);
// Whether the bytes hold a single whole tag anywhere, its PreviousTagSize
// agreeing, chained or not: megabytes without one are no FLV's.
bool HoldsFlvTag(QByteArrayView bytes);
// The whole tags from the first byte on, read from `offset` of an FLV file
// where a tag is known to start, in file order, up to where the chain breaks
// or the bytes end (a tag cut off there is left out).
std::vector<FlvTag> WalkFlvTags(QByteArrayView bytes, qint64 offset);
// The tag whose header starts the bytes, read from `offset`, if it looks like
// one; its size and kind (a keyframe, say) from the header and the two bytes
// after it, nothing from the rest.
std::optional<FlvTag> FlvTagStart(QByteArrayView bytes, qint64 offset);
// The header and the two bytes after it, which FlvTagStart reads.
constexpr qint64 FlvTagStartBytes = 13;
