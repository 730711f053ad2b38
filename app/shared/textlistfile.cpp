#include "app/shared/textlistfile.h"

#include "platform/base/apperror.h"
#include "platform/base/atomicfile.h"
#include "platform/base/filenamecodec.h"

#include <cstdint>
#include <cstring>

namespace {

// True when no byte of the text has its high bit set; word by word, since this
// runs over whole list files at start-up.
bool IsAscii(const char* from, const char* end)
{
    std::uint64_t seen = 0;
    for (; end - from >= 8; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, from, 8);
        seen |= word;
    }
    for (; from < end; ++from)
        seen |= static_cast<unsigned char>(*from);
    return (seen & 0x8080808080808080ULL) == 0;
}

// How one line's bytes become an entry, decided once for the whole text.
enum class Decoding { Ascii, Utf8, FileName };

QString DecodeLine(QByteArrayView line, Decoding decoding)
{
    switch (decoding) {
    case Decoding::Ascii:
        return QString::fromLatin1(line);
    case Decoding::Utf8:
        return DecodeValidUtf8(line);
    case Decoding::FileName:
        break;
    }
    return DecodeFileName(line);
}

// Position of the next byte c at or after from, or end when there is none.
const char* Next(const char* from, const char* end, char c)
{
    const void* found = std::memchr(from, c, size_t(end - from));
    return found ? static_cast<const char*>(found) : end;
}

} // namespace

QStringList ParseTextList(const QByteArray& bytes)
{
    const char* pos = bytes.constData();
    const char* end = Next(pos, pos + bytes.size(), '\0');
    // Nearly every list is ASCII or valid UTF-8 as a whole, and then so is each
    // line (line ends are ASCII): one check here spares each entry its own.
    const Decoding decoding = IsAscii(pos, end)                        ? Decoding::Ascii
        : QByteArrayView(pos, end - pos).isValidUtf8() ? Decoding::Utf8
                                                       : Decoding::FileName;
    QStringList entries;
    // Two cursors, one per line-end byte, so each byte is searched once.
    const char* cr = Next(pos, end, '\r');
    const char* lf = Next(pos, end, '\n');
    while (pos < end) {
        if (cr < pos)
            cr = Next(pos, end, '\r');
        if (lf < pos)
            lf = Next(pos, end, '\n');
        const char* lineEnd = cr < lf ? cr : lf;
        const QByteArrayView line(pos, lineEnd - pos);
        entries.append(DecodeLine(line, decoding));
        if (lineEnd == end)
            break;
        pos = lineEnd + ((*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n') ? 2 : 1);
    }
    return entries;
}

QByteArray FormatTextList(const QStringList& entries)
{
    QByteArray bytes;
    for (const QString& entry : entries) {
        bytes += EncodeFileName(entry);
        bytes += "\r\n";
    }
    return bytes;
}

QStringList ReadTextList(const QString& path)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes))
        throw AppError(QStringLiteral("Cannot open file %1").arg(path));
    return ParseTextList(bytes);
}

void WriteTextList(const QString& path, const QStringList& entries)
{
    if (!TryWriteTextList(path, entries))
        throw AppError(QStringLiteral("Cannot create file %1").arg(path));
}

bool TryWriteTextList(const QString& path, const QStringList& entries)
{
    return ReplaceFileAtomically(path, FormatTextList(entries));
}
