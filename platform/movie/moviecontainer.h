#pragma once

#include <QByteArray>
#include <QString>

struct mpv_handle;

// The container a movie is read as. Only FLV and ISO media (MP4, F4V) are read:
// libmpv would otherwise recognise by content files that name other files or
// addresses to play (EDL, playlists, ffconcat, archives), so a file named .flv
// could make it read anything.
enum class MovieContainer {
    Refused,  // a local file that is neither, or cannot be opened
    Flv,      // starts with the signature "FLV"
    IsoMedia, // starts with an ISO media "ftyp" box
    Either,   // an address, pipe or socket: FLV or ISO media, judged by libmpv
};

// Recognises the container of a location (as MovieLocation gives it) from a
// local file's first bytes, without reading more than those. error: the
// system's error number when the file could not be opened or read, else 0.
MovieContainer SniffMovieContainer(const QString& location, int* error = nullptr);

// The container a file's first bytes (eight at most are looked at) name:
// Refused when they name neither FLV nor ISO media.
MovieContainer ContainerOfFirstBytes(const QByteArray& bytes);

// Tells libmpv to read the given container and nothing else. The format is
// recognised, not forced: a forced reader takes any bytes for its format and
// reads an endless source of them for ever, while recognising gives up after a
// bounded amount of input.
void SetContainerOptions(mpv_handle* mpv, MovieContainer container);
