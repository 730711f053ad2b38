#include "platform/movie/moviecore.h"

#include "platform/movie/movietls.h"
#include "platform/movie/soundlibraries.h"

#include <QCoreApplication>

#include <mpv/client.h>
#include <mpv/render.h>

#include <future>
#include <mutex>
#include <utility>

namespace {

// A hanging server is given up on after this long; the movie then shows its message.
constexpr const char* NetworkTimeoutSeconds = "15";

void SetComponentOptions(mpv_handle* mpv)
{
    // A component, not the user's mpv: no mpv.conf, scripts, downloader, on-screen
    // controller, key bindings, terminal output or remembered positions.
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        {"msg-level", "all=no"},
        {"resume-playback", "no"},
        // A movie is one file: no subtitles or cover pictures looked for beside it.
        {"sub-auto", "no"},
        {"cover-art-auto", "no"},
        {"vo", "libmpv"},
        // The desktop's sound servers, then the sound card; without any of them the
        // movie still plays, timed as if it had sound. Outputs rarely found on a
        // desktop are not tried, as some take a long time to fail.
        {"ao", "pipewire,pulse,alsa,jack"},
        {"audio-fallback-to-null", "yes"},
        // The core stays up after the file ends or fails, and the last frame stays.
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"network-timeout", NetworkTimeoutSeconds},
        // Frames are rendered when they are due rather than by blocking the render call.
        {"video-timing-offset", "0"},
        // Every core starts paused, so that one can be made before its page is known.
        {"pause", "yes"},
    };
    // An option this libmpv does not know is left out rather than fatal.
    for (const auto& [name, value] : options)
        mpv_set_option_string(mpv, name, value);
    SetTlsOptions(mpv);
}

// On any thread.
MovieCore CreateCore()
{
    MovieCore core;
    QuietSoundLibraries();
    core.mpv = mpv_create();
    if (!core.mpv)
        return core;
    SetComponentOptions(core.mpv);
    if (mpv_initialize(core.mpv) < 0)
        return core;
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&core.render, core.mpv, parameters) < 0)
        core.render = nullptr;
    return core;
}

// The core made ready ahead of the next movie, if any. Never destroyed, as a
// movie may be torn down after main().
std::mutex& SpareMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::future<MovieCore>& SpareCore()
{
    static auto* spare = new std::future<MovieCore>;
    return *spare;
}

// Nothing was loaded into an unused core, so freeing it never waits on the network.
void FreeSpareCore()
{
    const std::lock_guard lock(SpareMutex());
    if (!SpareCore().valid())
        return;
    const MovieCore core = SpareCore().get();
    if (core.render)
        mpv_render_context_free(core.render);
    if (core.mpv)
        mpv_terminate_destroy(core.mpv);
}

} // namespace

void PrepareSpareCore()
{
    const std::lock_guard lock(SpareMutex());
    if (SpareCore().valid())
        return;
    static std::once_flag freeAtExit;
    std::call_once(freeAtExit, [] { qAddPostRoutine(FreeSpareCore); });
    SpareCore() = std::async(std::launch::async, CreateCore);
}

MovieCore TakeMovieCore()
{
    {
        const std::lock_guard lock(SpareMutex());
        if (SpareCore().valid())
            return SpareCore().get();
    }
    return CreateCore();
}
