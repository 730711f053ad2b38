/*
 * Runs blocking work on detached threads and counts those unfinished, so that the application's
 * exit can wait for them. RunInBackground raises the count, and the thread lowers it after its
 * work and wakes the waiter. FreeInBackground is one such job.
 */
#include "platform/movie/movieteardown.h"

#include "platform/movie/movierenderer.h"

#include <QCoreApplication>

#include <mpv/client.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The state is never destroyed, as the threads may outlive main().
struct Teardowns {
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
};

Teardowns& RunningTeardowns()
{
    static Teardowns* teardowns = new Teardowns;
    return *teardowns;
}

void WaitForTeardowns()
{
    Teardowns& teardowns = RunningTeardowns();
    std::unique_lock lock(teardowns.mutex);
    // Returns at once when nothing runs; after the timeout, exit goes on with threads still
    // working.
    teardowns.finished.wait_for(lock, std::chrono::seconds(3), [&] { return teardowns.running == 0; });
}

} // namespace

void RunInBackground(std::function<void()> work)
{
    static std::once_flag waitAtExit;
    // Registered once, or every call would add another wait at exit.
    std::call_once(waitAtExit, [] { qAddPostRoutine(WaitForTeardowns); });

    Teardowns& teardowns = RunningTeardowns();
    {
        const std::lock_guard lock(teardowns.mutex);
        // Counted before the thread starts, so a wait beginning in between still sees it.
        ++teardowns.running;
    }
    std::thread([work = std::move(work), &teardowns] {
        work();
        const std::lock_guard lock(teardowns.mutex);
        --teardowns.running;
        teardowns.finished.notify_all();
    }).detach();
}

void FreeInBackground(mpv_handle* mpv, std::unique_ptr<MovieRenderer> renderer)
{
    // std::function needs a copyable callable, hence the shared_ptr; mutable allows the reset.
    RunInBackground([mpv, renderer = std::shared_ptr<MovieRenderer>(std::move(renderer))]() mutable {
        // The renderer and its context must go before the core they belong to.
        renderer.reset();
        if (mpv)
            mpv_terminate_destroy(mpv);
    });
}

int TeardownsRunning()
{
    Teardowns& teardowns = RunningTeardowns();
    const std::lock_guard lock(teardowns.mutex);
    return teardowns.running;
}
