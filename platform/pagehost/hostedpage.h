#pragma once

#include "platform/movie/movieparameters.h"

#include <QByteArray>
#include <QColor>
#include <QSize>

#include <optional>

// What the page host shows of a page: its background and its Flash movie.
struct HostedPage {
    struct Movie {
        MovieParameters parameters;
        QSize size;
    };

    QColor background = Qt::white;
    std::optional<Movie> movie;
};

// Parses a page (8-bit text, UTF-8) with a real HTML parser. The movie is the
// first <object> of type application/x-shockwave-flash whose movie (the data
// attribute, else the "movie" param) is flvplayer.swf; any other object shows
// nothing, as a missing plug-in would.
HostedPage ReadHostedPage(const QByteArray& html);
