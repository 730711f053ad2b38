/*
 * Damages a copy of an intact FLV file in one way per call and describes the damage in words.
 * next() picks the file and the kind, and the helpers change the bytes in place, finding tags
 * through TagOffsets and pickTag. The random choices come from one seeded generator, so the same
 * seed and lists give the same mutants in the same order; an added, dropped or moved draw changes
 * those that follow.
 */
#include "flvmutator.h"

#include <cstring>

namespace {

constexpr qsizetype HeaderSize = 9 + 4; // the header and the first previous-tag size
constexpr qsizetype TagHeaderSize = 11;
constexpr int AudioTag = 8;
constexpr int VideoTag = 9;
constexpr int ScriptTag = 18;

std::uint32_t ReadSize(const QByteArray& flv, qsizetype at)
{
    // Sizes are 24 bits, high byte first: 00 01 02 reads as 258. Without the casts, bytes from
    // 0x80 up could be sign-extended. The caller makes sure that three bytes are there.
    return (std::uint32_t(uchar(flv[at])) << 16) | (std::uint32_t(uchar(flv[at + 1])) << 8) | uchar(flv[at + 2]);
}

} // namespace

FlvMutator::FlvMutator(std::uint32_t seed, QList<QByteArray> flvs, QList<QPair<QString, QByteArray>> others)
    : m_random(seed), m_flvs(std::move(flvs)), m_others(std::move(others))
{
}

QList<qsizetype> FlvMutator::TagOffsets(const QByteArray& flv)
{
    QList<qsizetype> offsets;
    // A tag at 13 with 100 bytes of data puts the next at 13 + 11 + 100 + 4 = 128, the 4 being the
    // size that trails each tag. Even a size of 0 moves on by 15, so the walk ends. The last tag's
    // data may still run past the end of the file.
    for (qsizetype at = HeaderSize; at + TagHeaderSize <= flv.size();
         at += TagHeaderSize + ReadSize(flv, at + 1) + 4)
        offsets.append(at);
    return offsets;
}

qsizetype FlvMutator::pickTag(const QByteArray& flv, int type)
{
    QList<qsizetype> tags = TagOffsets(flv);
    if (type != 0)
        tags.removeIf([&](qsizetype at) { return (flv[at] & 0x1f) != type; });
    // Callers must check for -1, which means that the file has no tag of this type.
    return tags.isEmpty() ? -1 : tags.at(pick(tags.size()));
}

FlvMutator::Mutant FlvMutator::next()
{
    // Both lists need at least one entry: pick gives 0 for an empty one, and at(0) would then be
    // out of range.
    const int which = int(pick(m_flvs.size()));
    Mutant mutant {m_flvs.at(which), QStringLiteral("fixture %1: ").arg(which)};
    switch (Kind(m_made++ % KindCount)) {
    case BitFlips: flipBits(mutant); break;
    case Cut: cut(mutant); break;
    case TagSizeZero: setTagSize(mutant, 0); break;
    case TagSizeMax: setTagSize(mutant, 0xffffff); break;
    case CorruptMetaData: corruptMetaData(mutant); break;
    case CodecChange: changeCodec(mutant); break;
    case OtherKind: {
        const auto& [name, bytes] = m_others.at(pick(m_others.size()));
        // The whole mutant is replaced, description included, so the fixture drawn above goes
        // unused.
        mutant = {bytes, name + QStringLiteral(" named .flv"), true};
        break;
    }
    case KindCount: break;
    }
    return mutant;
}

void FlvMutator::flipBits(Mutant& mutant)
{
    const int flips = 1 + int(pick(16));
    mutant.description += QStringLiteral("%1 bits flipped at").arg(flips);
    for (int i = 0; i < flips; ++i) {
        const qsizetype at = pick(mutant.bytes.size());
        const int bit = int(pick(8));
        // The same bit can be drawn twice, which turns it back.
        mutant.bytes[at] = char(mutant.bytes[at] ^ (1 << bit));
        mutant.description += QStringLiteral(" %1.%2").arg(at).arg(bit);
    }
}

void FlvMutator::cut(Mutant& mutant)
{
    // The length is below the file's size, so at least one byte goes; it may be 0.
    const qsizetype length = pick(mutant.bytes.size());
    mutant.bytes.truncate(length);
    mutant.description += QStringLiteral("cut to %1 bytes").arg(length);
}

void FlvMutator::setTagSize(Mutant& mutant, std::uint32_t size)
{
    const qsizetype at = pickTag(mutant.bytes);
    if (at < 0)
        return;
    // Only the size field changes. The data stays where it was, so a reader trusting the size
    // looks for the next tag in the wrong place.
    mutant.bytes[at + 1] = char(size >> 16);
    mutant.bytes[at + 2] = char(size >> 8);
    mutant.bytes[at + 3] = char(size);
    mutant.description += QStringLiteral("tag at %1 sized 0x%2").arg(at).arg(size, 0, 16);
}

void FlvMutator::corruptMetaData(Mutant& mutant)
{
    const qsizetype at = pickTag(mutant.bytes, ScriptTag);
    if (at < 0)
        return;
    const qsizetype data = at + TagHeaderSize;
    // The tag may claim more data than the file holds, so the smaller of the two counts.
    const qsizetype size = qMin<qsizetype>(ReadSize(mutant.bytes, at + 1), mutant.bytes.size() - data);
    switch (pick(4)) {
    case 0: {
        // Random bytes over part of the metadata.
        const qsizetype from = data + pick(size);
        // With 100 bytes of data and a start at the 90th, 10 are left, so 1 to 10 bytes are
        // overwritten.
        const qsizetype count = 1 + pick(qMin<qsizetype>(32, data + size - from));
        for (qsizetype i = from; i < from + count && i < mutant.bytes.size(); ++i)
            mutant.bytes[i] = char(m_random());
        mutant.description += QStringLiteral("onMetaData: %1 random bytes at %2").arg(count).arg(from);
        break;
    }
    case 1: {
        // Every number (AMF type 0) becomes NaN, infinite, negative or huge.
        const double values[] = {qQNaN(), qInf(), -qInf(), -1e300, 1e300, -1};
        const double value = values[pick(std::size(values))];
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        for (qsizetype i = data; i + 9 <= data + size; ++i) {
            // Nothing is parsed here: a zero byte right after a non-zero one, such as the last
            // letter of a key, is taken for the type of a number.
            if (mutant.bytes[i] == 0 && i > data && mutant.bytes[i - 1] != 0) {
                for (int k = 0; k < 8; ++k)
                    mutant.bytes[i + 1 + k] = char(bits >> (56 - 8 * k));
                // With the loop's own step this passes the type and its 8 bytes, so the value just
                // written is not searched.
                i += 8;
            }
        }
        mutant.description += QStringLiteral("onMetaData: numbers set to %1").arg(value);
        break;
    }
    case 2: {
        // The array's entry count (after the "onMetaData" string) at its largest.
        const qsizetype array = mutant.bytes.indexOf("onMetaData", data) + 10;
        // When the name is not found, indexOf gives -1 and array is 9, which the first test turns
        // away.
        if (array >= 10 && array + 5 <= mutant.bytes.size())
            mutant.bytes.replace(array + 1, 4, QByteArray(4, char(0xff)));
        mutant.description += QStringLiteral("onMetaData: 0xffffffff entries");
        break;
    }
    default: {
        // String lengths run past the tag.
        for (qsizetype i = data; i + 3 <= data + size; ++i) {
            if (mutant.bytes[i] == 2) {
                mutant.bytes[i + 1] = char(0xff);
                mutant.bytes[i + 2] = char(0xff);
            }
        }
        mutant.description += QStringLiteral("onMetaData: string lengths 0xffff");
        break;
    }
    }
}

void FlvMutator::changeCodec(Mutant& mutant)
{
    const bool video = pick(2) == 0;
    const int codec = int(pick(16));
    const bool everyTag = pick(2) == 0;
    const QList<qsizetype> tags = TagOffsets(mutant.bytes);
    // Drawn even when every tag is to change. When it is -1, no tag has the wanted type and
    // nothing is changed.
    const qsizetype only = pickTag(mutant.bytes, video ? VideoTag : AudioTag);
    for (const qsizetype at : tags) {
        if ((mutant.bytes[at] & 0x1f) != (video ? VideoTag : AudioTag) || (!everyTag && at != only))
            continue;
        const qsizetype data = at + TagHeaderSize;
        if (data >= mutant.bytes.size())
            break;
        // The other half of the byte is kept: with codec 7, a video byte 0x22 becomes 0x27; with
        // codec 10, an audio byte 0x2f becomes 0xaf.
        const uchar old = uchar(mutant.bytes[data]);
        // Video: the codec id is the low four bits; audio: the format, the high four.
        mutant.bytes[data] = char(video ? (old & 0xf0) | codec : (old & 0x0f) | (codec << 4));
    }
    mutant.description += QStringLiteral("%1 codec id %2 in %3").arg(video ? "video" : "audio").arg(codec)
                              .arg(everyTag ? QStringLiteral("every tag") : QStringLiteral("the tag at %1").arg(only));
}
