#include "platform/movie/moviecontainer.h"

#include "platform/base/filenamecodec.h"
#include "platform/base/isurl.h"

#include <QUrl>

#include <mpv/client.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// FFmpeg's names: "mov" is its reader of every ISO media file (MP4, F4V, MOV).
// Its data references to other files stay off, as they are by default.
constexpr const char* FlvFormats = "format_whitelist=[flv,live_flv]";
constexpr const char* IsoFormats = "format_whitelist=[mov],enable_drefs=0";
constexpr const char* EitherFormats = "format_whitelist=[flv,live_flv,mov],enable_drefs=0";

MovieContainer FromFirstBytes(const char* bytes, ssize_t count)
{
    if (count >= 3 && std::memcmp(bytes, "FLV", 3) == 0)
        return MovieContainer::Flv;
    if (count >= 8 && std::memcmp(bytes + 4, "ftyp", 4) == 0)
        return MovieContainer::IsoMedia;
    return MovieContainer::Refused;
}

} // namespace

MovieContainer SniffMovieContainer(const QString& location)
{
    QString path = location;
    if (IsUrl(location)) {
        const QUrl url(location);
        if (!url.isLocalFile())
            return MovieContainer::Either;
        path = url.toLocalFile();
    }
    // Non-blocking, so a pipe with no writer cannot hold the window up.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return MovieContainer::Refused;
    struct stat info {};
    MovieContainer container = MovieContainer::Refused;
    if (::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
        container = MovieContainer::Either; // Reading would take bytes the player needs.
    } else {
        char bytes[8] = {};
        container = FromFirstBytes(bytes, ::read(fd, bytes, sizeof bytes));
    }
    ::close(fd);
    return container;
}

void SetContainerOptions(mpv_handle* mpv, MovieContainer container)
{
    const char* formats = container == MovieContainer::Flv        ? FlvFormats
                          : container == MovieContainer::IsoMedia ? IsoFormats
                                                                  : EitherFormats;
    mpv_set_option_string(mpv, "demuxer", "lavf");
    if (mpv_set_option_string(mpv, "demuxer-lavf-o", formats) >= 0)
        return;
    // Without the list of allowed formats the one known is forced instead: safe,
    // if endless on an endless source.
    mpv_set_option_string(mpv, "demuxer-lavf-format", container == MovieContainer::IsoMedia ? "mov" : "flv");
}
