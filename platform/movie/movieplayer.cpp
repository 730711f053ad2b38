#include "platform/movie/movieplayer.h"

#include "platform/base/isurl.h"
#include "platform/movie/failurereasons.h"
#include "platform/movie/moviecontainer.h"
#include "platform/movie/moviecore.h"
#include "platform/movie/movielog.h"
#include "platform/movie/moviesource.h"
#include "platform/movie/movierenderer.h"
#include "platform/movie/movieteardown.h"
#include "platform/movie/soundlevel.h"
#include "platform/movie/mpvnodes.h"
#include "platform/net/byterangereader.h"

#include <QTimer>
#include <QUrl>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace {

enum Observed : std::uint64_t {
    TimePos = 1, Duration, Pause, Mute, Volume, VideoConfigured, AudioOutput, EndReached,
    DroppedByOutput, DroppedByDecoder, VideoTrack, AudioTrack, CacheState, HwdecCurrent
};

} // namespace

// Shared with the thread that makes the core: the core waits here for the
// player, which may be gone by then, and is freed if so.
struct MoviePlayer::CoreHandover {
    std::mutex mutex;
    MoviePlayer* player;
    std::optional<MovieCore> core;
};

void MoviePlayer::prepareLibmpv(const QString& location)
{
    // Only local files are opened ahead: an address is read through the reader
    // its player makes, and one that hangs would hold up the next movie's core.
    const MovieContainer container = location.isEmpty() || IsUrl(location) ? MovieContainer::Refused
                                                                            : SniffMovieContainer(location);
    const MovieRendering rendering = MovieRenderingInUse();
    if (container == MovieContainer::Flv || container == MovieContainer::IsoMedia)
        PrepareSpareCore(rendering, location, container);
    else
        PrepareSpareCore(rendering);
}

MoviePlayer::MoviePlayer(const QString& source, bool autoStart, const QString& folder, SoundLevel* sound,
                         QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_location(MovieLocation(source, folder))
    , m_autoStart(autoStart)
    , m_rendering(MovieRenderingInUse())
    , m_container(MovieContainer::Refused)
    , m_network(IsUrl(m_location) && !QUrl(m_location).isLocalFile())
    , m_sound(sound)
    , m_paused(!autoStart)
    , m_muted(sound && sound->isMuted())
    , m_volume(sound ? sound->volume() : 100)
    , m_readUpTo(qQNaN())
{
    m_stallCheck.setSingleShot(true);
    connect(&m_stallCheck, &QTimer::timeout, this, &MoviePlayer::checkStall);
}

MoviePlayer::~MoviePlayer()
{
    if (m_handover) {
        std::optional<MovieCore> waiting;
        {
            const std::lock_guard lock(m_handover->mutex);
            m_handover->player = nullptr;
            waiting.swap(m_handover->core);
        }
        if (waiting)
            FreeCoreInBackground(std::move(*waiting));
    }
    m_playerSource.close();
    // Once detached and the callback cleared, no other thread can reach this
    // player; calls already queued die with it.
    if (m_renderer)
        m_renderer->detach();
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        FreeInBackground(m_mpv, std::move(m_renderer));
    }
}

void MoviePlayer::start()
{
    int error = 0;
    m_container = m_location.isEmpty() ? MovieContainer::Refused : SniffMovieContainer(m_location, &error);
    if (m_container == MovieContainer::Refused) {
        // A refused scheme has no file to judge.
        if (!m_location.isEmpty())
            m_failureReason = error != 0 ? FileFailureReason(error) : NotAMovieReason();
        fail();
        return;
    }
    m_playerSource.open(m_location, m_container, m_stallTimeout);
    connect(&m_playerSource, &PlayerSource::readFailed, this, &MoviePlayer::networkFailed);
    QTimer::singleShot(m_stallTimeout, this, [this] {
        if (!shownOrHeard() && m_message.isEmpty())
            failBecause(NothingArrivedReason(m_stallTimeout));
    });
    watchStalls();

    m_handover = std::make_shared<CoreHandover>();
    m_handover->player = this;
    TakeMovieCore(m_location, m_container, m_rendering, [handover = m_handover](MovieCore core) {
        std::unique_lock lock(handover->mutex);
        if (!handover->player) {
            lock.unlock();
            FreeCoreInBackground(std::move(core));
            return;
        }
        handover->core = std::move(core);
        QMetaObject::invokeMethod(handover->player, &MoviePlayer::takeCore, Qt::QueuedConnection);
    });
}

void MoviePlayer::takeCore()
{
    MovieCore core;
    {
        const std::lock_guard lock(m_handover->mutex);
        if (!m_handover->core)
            return;
        core = std::move(*m_handover->core);
        m_handover->core.reset();
    }
    // Given up on while libmpv started.
    if (!m_message.isEmpty()) {
        FreeCoreInBackground(std::move(core));
        return;
    }
    m_mpv = core.mpv;
    if (!m_mpv || (m_rendering == MovieRendering::Software && !core.renderer)) {
        fail();
        return;
    }
    // Opened ahead, the movie's first events wait in the core's queue.
    const bool loaded = !core.loaded.isEmpty();
    // The core may have been made before its source was known; the container
    // read is set now, before anything is loaded.
    if (!loaded)
        SetContainerOptions(m_mpv, m_container);
    observeProperties();
    // Errors only, read for the reason a source failed.
    mpv_request_log_messages(m_mpv, "error");
    mpv_set_wakeup_callback(m_mpv, &MoviePlayer::onWakeup, this);

    m_renderer = std::move(core.renderer);
    if (m_renderer) {
        if (m_presenter)
            m_renderer->setPresenter(m_presenter);
        m_renderer->attach([this] {
            // On the render thread: only queue the taking for the user-interface thread.
            if (!m_frameQueued.exchange(true))
                QMetaObject::invokeMethod(this, &MoviePlayer::takeFrame, Qt::QueuedConnection);
        });
        if (m_targetSize.isValid())
            m_renderer->setTargetSize(m_targetSize, m_targetRatio);
    }

    // What the user set while libmpv started, or the kept sound level.
    const QByteArray volume = QByteArray::number(m_volume);
    command({"set", "volume", volume.constData()});
    command({"set", "mute", m_muted ? "yes" : "no"});
    if (!m_paused)
        command({"set", "pause", "no"});
    // A local file is searched at once: its reads cost little and wait for no server.
    if (m_playerSource.attach(m_mpv) && m_playerSource.readBy() == PlayerSource::Reader::LocalFile)
        startKeyframeFinder();
    if (loaded) {
        onWakeup(this);
    } else if (m_rendering == MovieRendering::OpenGl) {
        // Loaded once the view has made its renderer: before it, libmpv
        // would find no video output and play the movie without picture.
        m_awaitsGlRenderer = true;
        emit glCoreReady();
    } else {
        loadFile(m_playerSource.address(), {});
    }
}

void MoviePlayer::observeProperties()
{
    const struct {
        Observed id;
        const char* name;
        mpv_format format;
    } properties[] = {
        {TimePos, "time-pos", MPV_FORMAT_DOUBLE},
        {Duration, "duration", MPV_FORMAT_DOUBLE},
        {Pause, "pause", MPV_FORMAT_FLAG},
        {Mute, "mute", MPV_FORMAT_FLAG},
        {Volume, "volume", MPV_FORMAT_DOUBLE},
        {VideoConfigured, "vo-configured", MPV_FORMAT_FLAG},
        {AudioOutput, "current-ao", MPV_FORMAT_STRING},
        {EndReached, "eof-reached", MPV_FORMAT_FLAG},
        {DroppedByOutput, "frame-drop-count", MPV_FORMAT_DOUBLE},
        {DroppedByDecoder, "decoder-frame-drop-count", MPV_FORMAT_DOUBLE},
        {VideoTrack, "current-tracks/video/id", MPV_FORMAT_INT64},
        {AudioTrack, "current-tracks/audio/id", MPV_FORMAT_INT64},
        {CacheState, "demuxer-cache-state", MPV_FORMAT_NODE},
    };
    for (const auto& property : properties)
        mpv_observe_property(m_mpv, property.id, property.name, property.format);
    if (m_rendering == MovieRendering::OpenGl)
        mpv_observe_property(m_mpv, HwdecCurrent, "hwdec-current", MPV_FORMAT_STRING);
}

void MoviePlayer::setTargetSize(QSize pixels, qreal devicePixelRatio)
{
    if (pixels == m_targetSize)
        return;
    m_targetSize = pixels;
    m_targetRatio = devicePixelRatio;
    if (m_renderer)
        m_renderer->setTargetSize(pixels, devicePixelRatio);
}

void MoviePlayer::onWakeup(void* context)
{
    // Called on a libmpv thread: only queue the work for the user-interface thread.
    auto* self = static_cast<MoviePlayer*>(context);
    if (!self->m_eventsQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MoviePlayer::handleEvents, Qt::QueuedConnection);
}

void MoviePlayer::handleEvents()
{
    m_eventsQueued = false;
    while (m_mpv) {
        const mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MoviePlayer::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
        break;
    case MPV_EVENT_START_FILE: {
        // Only the file given is played: a folder or playlist expands into other
        // entries, which would start files nobody chose.
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        if (m_entryId == 0)
            m_entryId = start->playlist_entry_id;
        else if (start->playlist_entry_id != m_entryId)
            fail();
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        // A movie that failed stays failed: nothing is loaded in its place.
        if (end->playlist_entry_id != m_entryId || !m_message.isEmpty())
            break;
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            if (const KeyframeSeek::Step step = m_seek.loadFailed(); step.kind != KeyframeSeek::Step::Kind::None)
                carryOut(step);
            else
                loadEnded(end->error);
        } else if (end->reason == MPV_END_FILE_REASON_REDIRECT
                   || (end->reason == MPV_END_FILE_REASON_EOF && !shownOrHeard())) {
            fail();
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_seekTarget && m_seekHandedOver)
            seekLanded();
        break;
    case MPV_EVENT_COMMAND_REPLY:
        // A seek libmpv refused brings no restart: the movie stays where it is.
        if (event.error < 0 && m_seekTarget && event.reply_userdata == SeekReplies + m_seekNumber)
            seekLanded();
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        // Only the source's own lines, while it opens: a sound server that
        // refuses its connection is no reason for the movie to fail.
        const auto* line = static_cast<const mpv_event_log_message*>(event.data);
        const QByteArray module(line->prefix);
        if (module.startsWith("ao") || module.startsWith("vo") || shownOrHeard())
            break;
        if (const QString reason = LoggedFailureReason(QString::fromUtf8(line->text)); !reason.isEmpty()) {
            m_loggedReason = reason;
            // The line may come after the failure it explains has been shown.
            if (!m_message.isEmpty() && m_failureReason.isEmpty())
                fail();
        }
        break;
    }
    default:
        break;
    }
}

void MoviePlayer::handlePropertyChange(std::uint64_t id, const mpv_event_property& property)
{
    // A track the movie lacks reads as no value.
    if (id == VideoTrack || id == AudioTrack) {
        (id == VideoTrack ? m_hasVideoTrack : m_hasAudioTrack) = property.format != MPV_FORMAT_NONE;
        emit tracksChanged();
        return;
    }
    if (id == CacheState) {
        // None while a file opens.
        const auto* state = property.format == MPV_FORMAT_NODE ? static_cast<const mpv_node*>(property.data) : nullptr;
        m_seek.setBuffered(state ? SeekableRanges(*state) : std::vector<std::pair<double, double>>());
        const DemuxerCache cache = state ? ReadDemuxerCache(*state) : DemuxerCache{qQNaN(), true};
        m_seek.setReadUpTo(cache.end);
        // Read on: something came that the movie can play, even while its picture waits for more.
        if (!std::isnan(cache.end) && cache.end != m_readUpTo)
            m_sinceProgress.start();
        m_readUpTo = cache.end;
        m_starved = !state || cache.underrun;
        return;
    }
    if (id == HwdecCurrent) {
        if (property.format == MPV_FORMAT_STRING)
            qCDebug(MovieLog, "%s decoded by %s", qPrintable(m_location), *static_cast<char**>(property.data));
        return;
    }
    if (property.format == MPV_FORMAT_NONE)
        return;
    const double number = property.format == MPV_FORMAT_DOUBLE ? *static_cast<const double*>(property.data) : 0;
    const bool flag = property.format == MPV_FORMAT_FLAG && *static_cast<const int*>(property.data);
    switch (id) {
    case TimePos: {
        const double before = m_position;
        if (m_seek.movieTime(number, &m_position)) {
            if (m_position != before)
                m_sinceProgress.start();
            emit positionChanged(m_position);
        }
        break;
    }
    case Duration:
        // Played from a keyframe, libmpv sees only part of the file. Without
        // a length in the header it gives what it has read.
        if (!m_seek.takesDuration() && m_duration > 0)
            break;
        m_duration = std::max(number, m_fileLength);
        // Started once the movie's own read has its answer, not beside it: a
        // server may serve one connection at a time. No keyframe is looked for
        // before the movie has a length anyway.
        if (m_playerSource.readsThroughWebServer() && !m_playerSource.keyframeFinder() && number > 0)
            startKeyframeFinder();
        emit durationChanged(number);
        break;
    case Volume:
        m_volume = int(number);
        emit volumeChanged(m_volume);
        break;
    case Pause:
        // A failed movie stays shown as not playing, whatever libmpv says.
        if (!m_message.isEmpty())
            break;
        m_paused = flag;
        watchStalls();
        emit pausedChanged(flag);
        break;
    case Mute:
        m_muted = flag;
        emit mutedChanged(flag);
        break;
    case VideoConfigured:
        m_outputOpened = m_outputOpened || flag;
        break;
    case AudioOutput:
        // Sound is opened once the first audio has been decoded.
        m_outputOpened = true;
        break;
    case DroppedByOutput:
        m_droppedByOutput = int(number);
        break;
    case DroppedByDecoder:
        m_droppedByDecoder = int(number);
        break;
    case EndReached:
        // The last frame stays at the end, so a file that ends before anything
        // was shown or heard would otherwise leave a silent black area.
        if (flag && !shownOrHeard())
            fail();
        // A seek past the end stops there.
        if (flag && m_seekTarget && m_seekHandedOver)
            seekLanded();
        if (flag != m_atEnd) {
            m_atEnd = flag;
            watchStalls();
            emit atEndChanged(flag);
        }
        break;
    }
}

void MoviePlayer::takeFrame()
{
    m_frameQueued = false;
    if (!m_message.isEmpty())
        return;
    m_framesRendered = m_renderer->finishedVideoFrames();
    emit frameReady();
}

void MoviePlayer::command(std::initializer_list<const char*> arguments)
{
    std::vector<const char*> list(arguments);
    list.push_back(nullptr);
    mpv_command_async(m_mpv, 0, list.data());
}

void MoviePlayer::togglePause()
{
    if (!m_message.isEmpty())
        return;
    if (m_atEnd && !m_seekTarget)
        setPaused(false);
    else if (m_mpv)
        command({"cycle", "pause"});
    else
        setPaused(!m_paused);
}

void MoviePlayer::setPaused(bool paused)
{
    if (!m_message.isEmpty())
        return;
    // Played at the end, the movie starts again from its beginning, as in
    // other players; a seek already on its way goes on from where it goes.
    if (!paused && m_atEnd && !m_seekTarget)
        seek(0);
    if (m_mpv) {
        command({"set", "pause", paused ? "yes" : "no"});
    } else if (paused != m_paused) {
        // Given to libmpv once it is up.
        m_paused = paused;
        watchStalls();
        emit pausedChanged(paused);
    }
}

void MoviePlayer::toggleMute()
{
    if (!m_message.isEmpty())
        return;
    // Set rather than cycled, so the kept mute is the one libmpv gets; taken
    // at once, so a second click before libmpv answers unmutes again.
    m_muted = !m_muted;
    emit mutedChanged(m_muted);
    if (m_mpv)
        command({"set", "mute", m_muted ? "yes" : "no"});
    if (m_sound)
        m_sound->set(m_volume, m_muted);
}

void MoviePlayer::setVolume(int percent)
{
    if (!m_message.isEmpty())
        return;
    m_volume = std::clamp(percent, 0, 100);
    emit volumeChanged(m_volume);
    double volume = m_volume;
    if (m_mpv)
        mpv_set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &volume);
    if (m_sound)
        m_sound->set(m_volume, m_muted);
}

void MoviePlayer::loadFile(const QByteArray& file, std::vector<std::pair<const char*, const char*>> options)
{
    // The new file is the movie's from now on.
    m_entryId = 0;
    // Read through Korvalo's reader, the movie is read ahead as libmpv reads
    // its own network sources, so seeks within what was read need no request.
    if (m_playerSource.readsThroughWebServer())
        options.emplace_back("cache", "yes");
    LoadFileAsync(m_mpv, file, options);
}
