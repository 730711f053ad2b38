#pragma once

struct mpv_handle;
struct mpv_render_context;

// A libmpv core set up as a component of Korvalo, with its software render
// context: paused, nothing loaded. Whatever could not be made is null.
struct MovieCore {
    mpv_handle* mpv = nullptr;
    mpv_render_context* render = nullptr;
};

// Starts making a core on a thread of its own for the next movie, which then
// starts sooner. Does nothing while one is being made or waits.
void PrepareSpareCore();

// The core made ahead, or a new one when there is none.
MovieCore TakeMovieCore();
