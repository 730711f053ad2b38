// List files as they come from disk: any bytes read into entries, and entries
// written and read again give the same entries. A file already in the written
// form (CR LF after every line, no NUL) is written back byte for byte.

#include "app/shared/textlistfile.h"
#include "fuzzcheck.h"

#include <QByteArray>

namespace {

bool IsWrittenForm(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return true;
    if (bytes.contains('\0') || !bytes.endsWith("\r\n"))
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool lineEnd = bytes[i] == '\r' || bytes[i] == '\n';
        if (!lineEnd)
            continue;
        if (bytes[i] != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n')
            return false;
        ++i;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList entries = ParseTextList(bytes);
    const QByteArray written = FormatTextList(entries);
    FUZZ_CHECK(ParseTextList(written) == entries);
    if (IsWrittenForm(bytes))
        FUZZ_CHECK(written == bytes);
    return 0;
}
