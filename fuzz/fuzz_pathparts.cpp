// The path rules on any text: a URL is told from a path the way the folder pane
// and the movie rely on, and the folder and file-name parts split a path
// without losing or adding a character.

#include "fuzzcheck.h"
#include "platform/base/filenamecodec.h"
#include "platform/base/isurl.h"
#include "platform/base/pathparts.h"

#include <QByteArray>
#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = DecodeFileName(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    static const QRegularExpression url(QStringLiteral("\\A[A-Za-z][A-Za-z0-9+.-]*://"));
    // The pattern sees non-ASCII characters as '?', since a scheme and "://"
    // are ASCII and the matcher refuses stray bytes' lone surrogates.
    QString ascii = text;
    for (QChar& c : ascii)
        c = c.unicode() < 0x80 ? c : QLatin1Char('?');
    const bool isUrl = IsUrl(text);
    FUZZ_CHECK(isUrl == url.match(ascii).hasMatch());

    const QString folder = FolderPart(text);
    const QString name = FileNamePart(text);
    if (isUrl) {
        FUZZ_CHECK(folder.isEmpty());
        FUZZ_CHECK(name == text);
        return 0;
    }
    FUZZ_CHECK(folder + name == text);
    FUZZ_CHECK(folder.isEmpty() || folder.endsWith(QLatin1Char('/')));
    FUZZ_CHECK(!name.contains(QLatin1Char('/')));
    return 0;
}
