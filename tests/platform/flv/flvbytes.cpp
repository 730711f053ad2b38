/*
 * Builds FLV files in memory, so that a test knows the exact offset of every tag it looks for.
 * Small encoders turn numbers and strings into big-endian and AMF bytes, Tag wraps such data into
 * complete tags, and MakeMovie appends tags one after another while noting where keyframes start.
 * WithKeyframeIndex then swaps the metadata of such a movie for a longer one, which it finds by
 * its exact bytes, and moves the recorded offsets along.
 */
#include "flvbytes.h"

#include <bit>

namespace FlvBytes {

namespace {

QByteArray BigEndian(quint32 value, int count)
{
    QByteArray bytes;
    // Highest byte first: 300 in 2 bytes gives 01 2c. Bytes of the value above `count` are
    // dropped.
    for (int i = count - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xff);
    return bytes;
}

QByteArray AmfString(const QByteArray& text)
{
    return BigEndian(text.size(), 2) + text;
}

QByteArray AmfNumber(double value)
{
    const quint64 bits = std::bit_cast<quint64>(value);
    return '\0' + BigEndian(quint32(bits >> 32), 4) + BigEndian(quint32(bits), 4);
}

const QByteArray ObjectEnd("\x00\x00\x09", 3);

} // namespace

QByteArray FileHeader()
{
    // The length is given because the bytes contain zeros. 9 bytes of header and a zero
    // PreviousTagSize of 4 put the first tag at offset 13.
    return QByteArray("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13);
}

QByteArray Tag(quint8 type, qint64 timeMs, const QByteArray& data)
{
    // The time is split: its low 24 bits come first, then bits 24 to 31 in a byte of their own, so
    // 0x01234567 is written 23 45 67 01.
    const QByteArray header = char(type) + BigEndian(data.size(), 3) + BigEndian(quint32(timeMs) & 0xffffff, 3)
                              + char((timeMs >> 24) & 0xff) + BigEndian(0, 3);
    return header + data + BigEndian(11 + data.size(), 4);
}

QByteArray Metadata(bool withIndex, bool asObject)
{
    QByteArray pairs = AmfString("duration") + AmfNumber(60) + AmfString("width") + AmfNumber(320)
                       + AmfString("encoder") + '\x02' + AmfString("Lavf59");
    if (withIndex) {
        pairs += AmfString("keyframes") + '\x03' + AmfString("times") + '\x0a' + BigEndian(2, 4) + AmfNumber(0)
                 + AmfNumber(2) + AmfString("filepositions") + '\x0a' + BigEndian(2, 4) + AmfNumber(400)
                 + AmfNumber(9000) + ObjectEnd;
    }
    pairs += AmfString("canSeekToEnd") + '\x01' + '\x00';
    const QByteArray value = asObject ? '\x03' + pairs + ObjectEnd : '\x08' + BigEndian(4, 4) + pairs + ObjectEnd;
    return Tag(18, 0, '\x02' + AmfString("onMetaData") + value);
}

QByteArray AvcConfiguration()
{
    return Tag(9, 0, QByteArray("\x17\x00\x00\x00\x00\x01\x64\x00\x1f\xff\xe1", 11));
}

QByteArray AacConfiguration()
{
    return Tag(8, 0, QByteArray("\xaf\x00\x12\x10", 4));
}

Keyframe Movie::keyframeFor(qint64 timeMs) const
{
    // Needs at least one keyframe, in ascending time. A time before the first keyframe gets the
    // first.
    Keyframe found = keyframes.front();
    for (const Keyframe& keyframe : keyframes) {
        if (keyframe.timeMs <= timeMs)
            found = keyframe;
    }
    return found;
}

Movie MakeMovie(qint64 durationMs, qint64 keyframeMs, int pictureBytes, qint64 heavyFromMs, qint64 firstTimeMs,
                int keyframeBytes)
{
    Movie movie;
    movie.bytes = FileHeader() + Metadata(false) + AvcConfiguration() + AacConfiguration();
    movie.mediaOffset = movie.bytes.size();
    qint64 nextSound = 0;
    for (qint64 ms = 0; ms < durationMs; ms += 40) {
        // Sound due by this picture's time goes in before it, which keeps tags in time order: the
        // picture at 80 ms follows sounds at 46 and 69.
        for (; nextSound <= ms; nextSound += 23)
            movie.bytes += Tag(8, firstTimeMs + nextSound, "\xaf\x01" + QByteArray(180, 's'));
        const bool key = ms % keyframeMs == 0;
        // Noted before the tag is appended, so the offset is that of the tag's first byte.
        if (key)
            movie.keyframes.push_back({movie.bytes.size(), firstTimeMs + ms});
        int size = heavyFromMs >= 0 && ms >= heavyFromMs ? pictureBytes * 4 : pictureBytes;
        if (key && keyframeBytes > 0)
            size = keyframeBytes;
        // Inside each picture, bytes that look like a whole keyframe tag with a
        // matching PreviousTagSize, followed by no further tag.
        QByteArray picture = (key ? QByteArray("\x17\x01\x00\x00\x00", 5) : QByteArray("\x27\x01\x00\x00\x00", 5))
                             + QByteArray(size, 'v');
        // The decoy is 11 + 5 + 4 = 20 bytes, as many as it replaces, so the picture keeps its
        // length if it has at least 60 bytes.
        picture.replace(40, 20, Tag(9, 0, QByteArray("\x17\x01\x00\x00\x00", 5)));
        movie.bytes += Tag(9, firstTimeMs + ms, picture);
    }
    return movie;
}

Movie WithKeyframeIndex(const Movie& movie, qint64 miss)
{
    const QByteArray plain = Metadata(false);
    const auto metadata = [&](qint64 shift) {
        QByteArray times;
        QByteArray positions;
        for (const Keyframe& keyframe : movie.keyframes) {
            times += AmfNumber(keyframe.timeMs / 1000.0);
            positions += AmfNumber(double(keyframe.offset + shift + miss));
        }
        const QByteArray count = BigEndian(quint32(movie.keyframes.size()), 4);
        const QByteArray pairs = AmfString("duration") + AmfNumber(60) + AmfString("keyframes") + '\x03'
                                 + AmfString("times") + '\x0a' + count + times + AmfString("filepositions") + '\x0a'
                                 + count + positions + ObjectEnd;
        return Tag(18, 0, '\x02' + AmfString("onMetaData") + '\x08' + BigEndian(2, 4) + pairs + ObjectEnd);
    };
    // The index's size does not depend on its positions.
    const qint64 shift = metadata(0).size() - plain.size();
    Movie indexed = movie;
    const qsizetype at = indexed.bytes.indexOf(plain);
    indexed.bytes.replace(at, plain.size(), metadata(shift));
    indexed.mediaOffset += shift;
    // `miss` is left out here: the recorded offsets stay true even when the index is wrong.
    for (Keyframe& keyframe : indexed.keyframes)
        keyframe.offset += shift;
    return indexed;
}

} // namespace FlvBytes
