#pragma once

#include <QByteArray>

#include <vector>

// FLV files built byte by byte, for tests that must know where every tag is.
namespace FlvBytes {

QByteArray FileHeader();
// A whole tag: header, data and the PreviousTagSize field after it.
QByteArray Tag(quint8 type, qint64 timeMs, const QByteArray& data);
// onMetaData with a duration, as an ECMA array or an object, and when asked
// a keyframe index.
QByteArray Metadata(bool withIndex, bool asObject = false);
QByteArray AvcConfiguration();
QByteArray AacConfiguration();

struct Keyframe {
    qint64 offset;
    qint64 timeMs;
};

// A movie of H.264 pictures every 40 ms, a keyframe every `keyframeMs`, and AAC
// sound every 23 ms, after metadata and codec configuration. Pictures are
// `pictureBytes` long, four times that from `heavyFromMs` on (a rate that
// changes, as in real recordings); keyframes `keyframeBytes` long where that
// is set (a screencast's, far larger than the pictures between them).
struct Movie {
    QByteArray bytes;
    qint64 mediaOffset = 0;
    std::vector<Keyframe> keyframes;

    // The last keyframe at or before a time.
    Keyframe keyframeFor(qint64 timeMs) const;
};
Movie MakeMovie(qint64 durationMs, qint64 keyframeMs, int pictureBytes = 2000, qint64 heavyFromMs = -1,
                qint64 firstTimeMs = 0, int keyframeBytes = 0);
// The movie with a keyframe index in its metadata listing every keyframe, each
// position `miss` bytes off its tag (0: an index that is right).
Movie WithKeyframeIndex(const Movie& movie, qint64 miss = 0);

} // namespace FlvBytes
