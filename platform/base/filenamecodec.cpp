/*
 * Converts file names between the system's bytes and QString so that no byte is lost. Decoding
 * hands valid UTF-8 to Qt and otherwise walks the bytes itself, keeping each undecodable byte as a
 * lone low surrogate; encoding turns those surrogates back into bytes. The two agree because they
 * share EscapeBase, and because decoding writes a high surrogate only together with its low half,
 * so an escape can't be taken for part of a pair. A name changed for display can't be encoded back
 * to the original.
 */
#include "platform/base/filenamecodec.h"

#include <algorithm>

namespace {

// Added to an undecodable byte, so 0xE9 is kept as U+DCE9 and subtracting the base gives 0xE9
// again.
constexpr char16_t EscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence starting at data[i] and its code point;
// 0 when the bytes there are not valid UTF-8 (overlong forms, surrogates and
// code points above U+10FFFF included).
int ValidSequence(const unsigned char* data, qsizetype size, qsizetype i, char32_t* codePoint)
{
    const unsigned char lead = data[i];
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would pass U+10FFFF, so
    // neither is accepted as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > size)
        return 0;
    for (int k = 1; k < length; ++k) {
        if (!IsContinuation(data[i + k]))
            return 0;
        value = (value << 6) | (data[i + k] & 0x3F);
    }
    // The lead byte alone doesn't rule these out: E0 80 80 gives 0, below 0x800, and ED A0 80
    // gives 0xD800, a surrogate that encoding would not turn back into those three bytes.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

void AppendUtf8(QByteArray& out, char32_t value)
{
    if (value < 0x80) {
        out.append(char(value));
    } else if (value < 0x800) {
        out.append(char(0xC0 | (value >> 6)));
        out.append(char(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.append(char(0xE0 | (value >> 12)));
        out.append(char(0x80 | ((value >> 6) & 0x3F)));
        out.append(char(0x80 | (value & 0x3F)));
    } else {
        out.append(char(0xF0 | (value >> 18)));
        out.append(char(0x80 | ((value >> 12) & 0x3F)));
        out.append(char(0x80 | ((value >> 6) & 0x3F)));
        out.append(char(0x80 | (value & 0x3F)));
    }
}

bool IsEscapedByte(char16_t unit)
{
    // ASCII bytes are never escaped, so the range is U+DC80 to U+DCFF.
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

} // namespace

QString DecodeValidUtf8(QByteArrayView bytes)
{
    const QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    qsizetype leading = 0;
    // Each match accounts for three bytes, so the slice never starts past the end.
    while (bytes.sliced(leading * 3).startsWith(byteOrderMark))
        ++leading;
    if (leading == 0)
        return QString::fromUtf8(bytes);
    return QString(leading, QChar(0xFEFF)) + QString::fromUtf8(bytes.sliced(leading * 3));
}

QString DecodeFileName(QByteArrayView bytes)
{
    // Nearly every name is valid UTF-8: Qt's own decoder is much faster.
    if (bytes.isValidUtf8())
        return DecodeValidUtf8(bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype ascii = 0;
    while (ascii < size && data[ascii] < 0x80)
        ++ascii;

    QString name;
    name.reserve(size);
    name.append(QLatin1StringView(bytes.data(), ascii));
    for (qsizetype i = ascii; i < size;) {
        if (data[i] < 0x80) {
            name.append(QChar(data[i]));
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const int length = ValidSequence(data, size, i, &codePoint);
        if (length == 0) {
            name.append(QChar(char16_t(EscapeBase + data[i])));
            // Only this one byte is given up, as the next may start a character: C3 41 becomes
            // U+DCC3 and "A".
            ++i;
            continue;
        }
        // By hand: Qt's decoders would drop a U+FEFF as a byte-order mark.
        if (QChar::requiresSurrogates(codePoint)) {
            name.append(QChar(QChar::highSurrogate(codePoint)));
            name.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            name.append(QChar(char16_t(codePoint)));
        }
        i += length;
    }
    return name;
}

QByteArray EncodeFileName(QStringView name)
{
    const bool hasSurrogates = std::any_of(name.begin(), name.end(), [](QChar c) { return c.isSurrogate(); });
    if (!hasSurrogates)
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size() + name.size() / 2);
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name[i].unicode();
        if (unit < 0x80) {
            bytes.append(char(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(name[i + 1].unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            // Skips the low half, which can lie in the escape range: U+10080 is D800 DC80, and its
            // DC80 would otherwise be written again as byte 0x80.
            ++i;
        } else if (IsEscapedByte(unit)) {
            bytes.append(char(unit - EscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate that stands for no byte has no UTF-8 form, so U+FFFD is written and
            // the unit is not recoverable.
            AppendUtf8(bytes, 0xFFFD);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QString DisplayFileName(const QString& name)
{
    QString shown = name;
    // One unit is replaced by one unit, so positions in the shown text match those in the name.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t unit = shown[i].unicode();
        const bool pairedSurrogate = QChar::isHighSurrogate(unit) && i + 1 < shown.size()
            && QChar::isLowSurrogate(shown[i + 1].unicode());
        if (pairedSurrogate) {
            ++i;
            continue;
        }
        if (unit < 0x20 || unit == 0x7F || QChar::isSurrogate(unit))
            shown[i] = QChar(QChar::ReplacementCharacter);
    }
    return shown;
}
