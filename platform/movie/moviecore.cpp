#include "platform/movie/moviecore.h"

#include "platform/base/filenamecodec.h"
#include "platform/movie/movieteardown.h"
#include "platform/movie/movietls.h"
#include "platform/movie/mpvnodes.h"
#include "platform/movie/soundlibraries.h"

#include <QCoreApplication>

#include <mpv/client.h>
#include <mpv/render.h>

#include <chrono>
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
        // A network source is read ahead of what plays by 20 s at most
        // (libmpv's own bound is 150 MB), so an endless one is read as it
        // plays rather than as fast as it comes. More would bridge no longer
        // a network's pause: a read that brings nothing for 15 s fails.
        {"cache-secs", "20"},
        {"demuxer-max-bytes", "32MiB"},
        {"demuxer-max-back-bytes", "16MiB"},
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
MovieCore CreateCore(MovieRendering rendering)
{
    MovieCore core;
    core.rendering = rendering;
    QuietSoundLibraries();
    core.mpv = mpv_create();
    if (!core.mpv)
        return core;
    SetComponentOptions(core.mpv);
    // Decoded by the GPU where its driver offers a decoder known to work,
    // the frames staying there for OpenGL to draw.
    if (rendering == MovieRendering::OpenGl)
        mpv_set_option_string(core.mpv, "hwdec", "auto-safe");
    if (mpv_initialize(core.mpv) < 0) {
        mpv_terminate_destroy(core.mpv);
        core.mpv = nullptr;
        return core;
    }
    if (rendering == MovieRendering::OpenGl)
        return core;
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context* render = nullptr;
    if (mpv_render_context_create(&render, core.mpv, parameters) >= 0)
        core.renderer = std::make_unique<MovieRenderer>(render);
    return core;
}

void FreeCore(MovieCore core)
{
    // The renderer and its context must go before the core they belong to.
    core.renderer.reset();
    if (core.mpv)
        mpv_terminate_destroy(core.mpv);
}

// Opens location, paused, in a core nothing was loaded into.
void LoadAhead(MovieCore& core, const QString& location, MovieContainer container)
{
    if (!core.renderer || location.isEmpty())
        return;
    SetContainerOptions(core.mpv, container);
    // The player reads these for the reason a source failed; they wait in the queue until then.
    mpv_request_log_messages(core.mpv, "error");
    LoadFileAsync(core.mpv, EncodeFileName(location), {});
    core.loaded = location;
    core.container = container;
}

// The core made ready ahead of the next movie, if any, and what it opens.
// Never destroyed, as a movie may be torn down after main().
struct Spare {
    std::mutex mutex;
    std::future<MovieCore> core;
    QString location;
    MovieContainer container = MovieContainer::Refused;
    MovieRendering rendering = MovieRendering::Software;
};

Spare& TheSpare()
{
    static auto* spare = new Spare;
    return *spare;
}

// Only local files are loaded into a spare core, so freeing it never waits on the network.
void FreeSpareCore()
{
    Spare& spare = TheSpare();
    const std::lock_guard lock(spare.mutex);
    if (spare.core.valid())
        FreeCore(spare.core.get());
}

} // namespace

void PrepareSpareCore(MovieRendering rendering, const QString& location, MovieContainer container)
{
    Spare& spare = TheSpare();
    const std::lock_guard lock(spare.mutex);
    if (spare.core.valid() && spare.location == location && spare.container == container && spare.rendering == rendering)
        return;
    static std::once_flag freeAtExit;
    std::call_once(freeAtExit, [] { qAddPostRoutine(FreeSpareCore); });
    // A core made for another file is freed on the new core's thread; an empty
    // one is kept and loaded there.
    spare.core = std::async(std::launch::async, [earlier = std::move(spare.core), location, container, rendering]() mutable {
        MovieCore core;
        if (earlier.valid()) {
            core = earlier.get();
            if (!core.loaded.isEmpty() || core.rendering != rendering) {
                FreeCore(std::move(core));
                core = MovieCore();
            }
        }
        if (!core.mpv)
            core = CreateCore(rendering);
        LoadAhead(core, location, container);
        return core;
    });
    spare.location = location;
    spare.container = container;
    spare.rendering = rendering;
}

void TakeMovieCore(const QString& location, MovieContainer container, MovieRendering rendering,
                   std::function<void(MovieCore)> ready)
{
    std::future<MovieCore> earlier;
    {
        Spare& spare = TheSpare();
        const std::lock_guard lock(spare.mutex);
        earlier = std::move(spare.core);
        spare.location.clear();
    }
    const auto fits = [location, container, rendering](const MovieCore& core) {
        return core.mpv && core.rendering == rendering
            && (core.loaded.isEmpty() || (core.loaded == location && core.container == container));
    };
    if (earlier.valid() && earlier.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        MovieCore core = earlier.get();
        if (fits(core)) {
            ready(std::move(core));
            return;
        }
        FreeCoreInBackground(std::move(core));
    }
    // The future is let go of on that thread: the last one of std::async waits for its core.
    RunInBackground([earlier = std::make_shared<std::future<MovieCore>>(std::move(earlier)), fits, rendering, ready]() {
        MovieCore core;
        if (earlier->valid())
            core = earlier->get();
        if (!fits(core)) {
            FreeCoreInBackground(std::move(core));
            core = CreateCore(rendering);
        }
        ready(std::move(core));
    });
}

void FreeCoreInBackground(MovieCore core)
{
    if (core.mpv || core.renderer)
        FreeInBackground(core.mpv, std::move(core.renderer));
}
