#include "platform/movie/moviecontainer.h"

#include "platform/base/filenamecodec.h"
#include "platform/base/isurl.h"

#include <QUrl>

#include <mpv/client.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// FFmpeg's names: "mov" is its reader of every ISO media file (MP4, F4V, MOV).
// Its data references to other files stay off, as they are by default.
constexpr const char* FlvFormats = "format_whitelist=[flv,live_flv]";
constexpr const char* IsoFormats = "format_whitelist=[mov],enable_drefs=0";
constexpr const char* EitherFormats = "format_whitelist=[flv,live_flv,mov],enable_drefs=0";

} // namespace

MovieContainer ContainerOfFirstBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("FLV"))
        return MovieContainer::Flv;
    if (bytes.size() >= 8 && bytes.mid(4, 4) == "ftyp")
        return MovieContainer::IsoMedia;
    return MovieContainer::Refused;
}

MovieContainer SniffMovieContainer(const QString& location, int* error)
{
    if (error)
        *error = 0;
    QString path = location;
    if (IsUrl(location)) {
        const QUrl url(location);
        if (!url.isLocalFile())
            return MovieContainer::Either;
        path = url.toLocalFile();
    }
    // Non-blocking, so a pipe with no writer cannot hold the window up.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return MovieContainer::Refused;
    }
    struct stat info {};
    MovieContainer container = MovieContainer::Refused;
    if (::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
        container = MovieContainer::Either; // Reading would take bytes the player needs.
    } else {
        char bytes[8] = {};
        const ssize_t count = ::read(fd, bytes, sizeof bytes);
        if (count < 0 && error)
            *error = errno; // a folder, say
        container = ContainerOfFirstBytes(QByteArray(bytes, std::max<ssize_t>(count, 0)));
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
