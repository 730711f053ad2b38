#pragma once

#include "platform/movie/moviecontainer.h"

#include "platform/movie/movierenderer.h"
#include "platform/movie/movierendering.h"

#include <QString>

#include <functional>
#include <memory>

struct mpv_handle;

// A libmpv core set up as a component of Korvalo, with the renderer of its
// frames, paused. Whatever could not be made is null.
struct MovieCore {
    mpv_handle* mpv = nullptr;
    MovieRendering rendering = MovieRendering::Software;
    // Software rendering: renders from the start, so a file opened ahead has
    // its first frame taken, not dropped by libmpv as if nobody drew it. An
    // OpenGL core gets its renderer from the view, and opens nothing ahead.
    std::unique_ptr<MovieRenderer> renderer;
    // The local file the core has opened ahead, read as container; empty when
    // nothing is loaded. Its events wait in the core's queue for the player.
    QString loaded;
    MovieContainer container = MovieContainer::Refused;
};

// Starts making a core on a thread of its own for the next movie, which then
// starts sooner. With a location (a local file of a container Korvalo reads),
// the core also opens it, paused, so its first frame is decoded before the
// movie is asked for; nothing is shown or heard until a player takes it over.
// Does nothing while a core for the same location is being made or waits.
void PrepareSpareCore(MovieRendering rendering, const QString& location = QString(),
                      MovieContainer container = MovieContainer::Refused);

// Hands ready the core made ahead, or a new one when there is none, or when
// the one made ahead opened another file than location, read as container,
// or renders otherwise.
// The calling thread never waits for libmpv to start: a core made ahead and
// ready is handed over at once, on it; otherwise ready is called on a thread
// of its own once the core is made.
void TakeMovieCore(const QString& location, MovieContainer container, MovieRendering rendering,
                   std::function<void(MovieCore)> ready);

// Frees a core that no player took, without waiting for it.
void FreeCoreInBackground(MovieCore core);
