// The page host's reading and the movie's parameters. Any bytes as a page:
// read without a fault, and a movie found there has a sane size. The same bytes
// as a source (a file name's bytes, NUL taken out since no name holds one):
// the player page written for it gives the movie exactly that source back,
// byte for byte, and so does the movie address alone.

#include "app/shared/textlistfile.h"
#include "fuzzcheck.h"
#include "platform/base/filenamecodec.h"
#include "platform/pagehost/hostedpage.h"
#include "platform/movie/movieparameters.h"
#include "playback/playerpage.h"

#include <QByteArray>
#include <QWidget>

#include <cstdio>

namespace {

void PrintBytes(const char* what, const QByteArray& bytes)
{
    std::fprintf(stderr, "%s: %s\n", what, bytes.toHex(' ').constData());
}

void CheckAnyPage(const QByteArray& bytes)
{
    const HostedPage page = ReadHostedPage(bytes);
    FUZZ_CHECK(page.background.isValid());
    if (page.movie) {
        FUZZ_CHECK(page.movie->size.width() >= 0 && page.movie->size.width() <= QWIDGETSIZE_MAX);
        FUZZ_CHECK(page.movie->size.height() >= 0 && page.movie->size.height() <= QWIDGETSIZE_MAX);
    }
}

void CheckSourceComesBack(const QByteArray& sourceBytes)
{
    const QString source = DecodeFileName(sourceBytes);

    const MovieParameters direct = ReadMovieParameters(QStringLiteral("flvplayer.swf?file=") + source
                                                       + QStringLiteral("&autoStart=true"));
    FUZZ_CHECK(direct.autoStart);
    FUZZ_CHECK(direct.file == source);

    for (const QSize size : {QSize(500, 395), QSize(1920, 1080)}) {
        const HostedPage page = ReadHostedPage(FormatTextList(PlayerPageLines(source, size)));
        FUZZ_CHECK(page.movie.has_value());
        FUZZ_CHECK(page.movie->size == size);
        FUZZ_CHECK(page.movie->parameters.autoStart);
        const QByteArray back = EncodeFileName(page.movie->parameters.file);
        if (back != sourceBytes) {
            PrintBytes("source", sourceBytes);
            PrintBytes("played", back);
        }
        FUZZ_CHECK(back == sourceBytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckAnyPage(bytes);
    CheckSourceComesBack(QByteArray(bytes).replace('\0', QByteArray()));
    return 0;
}
