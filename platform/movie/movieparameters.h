#pragma once

#include <QString>

// What the player page hands the movie in its query:
// flvplayer.swf?file=<source>&autoStart=true
struct MovieParameters {
    QString file;
    bool autoStart = false;
};

// Reads the parameters from a movie address whose character references the
// HTML parser has already resolved. `file` runs from "file=" to the last
// "&autoStart=" (or the end), so a source holding '&', '?', '#', '=' or even
// "&autoStart=" comes back whole; nothing is percent-decoded.
MovieParameters ReadMovieParameters(const QString& movieUrl);
