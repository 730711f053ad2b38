#pragma once

#include <functional>
#include <memory>

struct mpv_handle;
class MovieRenderer;

// Runs work that waits on libmpv (making or freeing a core) on a thread of
// its own. The application waits for these threads (at most 3 s) as it exits.
void RunInBackground(std::function<void()> work);

// Frees a movie's renderer, then its libmpv core (if any), in the background,
// as freeing a core can wait on a network read.
void FreeInBackground(mpv_handle* mpv, std::unique_ptr<MovieRenderer> renderer);

// How many of those threads have not finished yet.
int TeardownsRunning();
