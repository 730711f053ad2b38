/*
 * Turns list files into entries and back. Reading loads the whole file, cuts it at its line ends
 * and decodes each line; writing encodes all entries into one buffer before the file is replaced.
 */
#include "app/textlistfile.h"

#include "platform/apperror.h"
#include "platform/atomicfile.h"
#include "platform/filenamecodec.h"

#include <cstring>

namespace {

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
    QStringList entries;
    // Two cursors, one per line-end byte, so each byte is searched once.
    const char* cr = Next(pos, end, '\r');
    const char* lf = Next(pos, end, '\n');
    while (pos < end) {
        // A cursor still ahead of pos stays valid; only one that was passed is searched again.
        if (cr < pos)
            cr = Next(pos, end, '\r');
        if (lf < pos)
            lf = Next(pos, end, '\n');
        const char* lineEnd = cr < lf ? cr : lf;
        // An empty line gives an empty entry.
        entries.append(DecodeFileName(QByteArrayView(pos, lineEnd - pos)));
        if (lineEnd == end)
            break;
        // CR LF counts as one break: in "a\r\nb" pos goes from 0 to 3. A break at the very end
        // leaves pos at end, so no empty entry follows it.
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
