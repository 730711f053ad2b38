#pragma once

#include <memory>

struct mpv_handle;
class MovieRenderer;

// Frees a movie's renderer, then its libmpv core, on a thread of its own, as
// freeing a core can wait on a network read. The application waits for these
// threads (at most 3 s) as it exits.
void FreeInBackground(mpv_handle* mpv, std::unique_ptr<MovieRenderer> renderer);

// How many of those threads have not finished freeing yet.
int TeardownsRunning();
