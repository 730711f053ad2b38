#include "platform/movie/moviewidget.h"

#include "platform/base/filenamecodec.h"
#include "platform/flv/flvkeyframefinder.h"
#include "platform/flv/flvseekaddress.h"
#include "platform/movie/moviecommands.h"
#include "platform/movie/moviecontainer.h"
#include "platform/movie/moviecontrols.h"
#include "platform/movie/movierenderer.h"
#include "platform/movie/moviesource.h"
#include "platform/movie/movieteardown.h"
#include "platform/movie/movietls.h"
#include "platform/movie/soundonlycaption.h"
#include "platform/movie/soundlibraries.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QTimer>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

namespace {

const QString CannotPlayText = QStringLiteral("This movie cannot be played.");

// A hanging server is given up on after this long; the movie then shows its message.
constexpr const char* NetworkTimeoutSeconds = "15";

// A source that brings nothing, whatever its protocol (an RTMP stream nobody
// publishes, an endless run of zeros after an FLV header), would be waited on
// for ever: it is given up on after this long, as a hanging server is.
constexpr std::chrono::seconds NothingPlayedTimeout(15);

enum Observed : std::uint64_t {
    TimePos = 1, Duration, Pause, Mute, Volume, VideoConfigured, AudioOutput, EndReached,
    DroppedByOutput, DroppedByDecoder, VideoTrack, AudioTrack, CacheState
};

void SetComponentOptions(mpv_handle* mpv, bool autoStart)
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
        {"pause", autoStart ? "no" : "yes"},
    };
    // An option this libmpv does not know is left out rather than fatal.
    for (const auto& [name, value] : options)
        mpv_set_option_string(mpv, name, value);
    SetTlsOptions(mpv);
}

struct Core {
    mpv_handle* mpv = nullptr;
    mpv_render_context* render = nullptr;
};

// A core with its render context, paused, nothing loaded; on any thread.
// Whatever could not be made is null.
Core CreateCore()
{
    Core core;
    QuietSoundLibraries();
    core.mpv = mpv_create();
    if (!core.mpv)
        return core;
    SetComponentOptions(core.mpv, false);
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

std::future<Core>& SpareCore()
{
    static auto* spare = new std::future<Core>;
    return *spare;
}

Core TakeCore()
{
    {
        const std::lock_guard lock(SpareMutex());
        if (SpareCore().valid())
            return SpareCore().get();
    }
    return CreateCore();
}

// Nothing was loaded into an unused core, so freeing it never waits on the network.
void FreeSpareCore()
{
    const std::lock_guard lock(SpareMutex());
    if (!SpareCore().valid())
        return;
    const Core core = SpareCore().get();
    if (core.render)
        mpv_render_context_free(core.render);
    if (core.mpv)
        mpv_terminate_destroy(core.mpv);
}

// The screen ignores the fourth byte of a pixel, which libmpv leaves
// undefined; any other target, such as a grab, keeps it.
bool PaintsToScreen(const QWidget& widget, const QPainter& painter)
{
    QBackingStore* store = widget.backingStore();
    return store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
}

} // namespace

void MovieWidget::prepareLibmpv()
{
    const std::lock_guard lock(SpareMutex());
    if (SpareCore().valid())
        return;
    static std::once_flag freeAtExit;
    std::call_once(freeAtExit, [] { qAddPostRoutine(FreeSpareCore); });
    SpareCore() = std::async(std::launch::async, CreateCore);
}

MovieWidget::MovieWidget(const QString& source, bool autoStart, QWidget* parent, const QString& folder)
    : QWidget(parent)
    , m_source(source)
    , m_location(MovieLocation(source, folder))
    , m_autoStart(autoStart)
    , m_controls(new MovieControls(this))
    , m_soundOnly(new SoundOnlyCaption(this))
    , m_paused(!autoStart)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_controls->setPaused(m_paused);
    connect(m_controls, &MovieControls::playPauseClicked, this, &MovieWidget::togglePause);
    connect(m_controls, &MovieControls::muteClicked, this, &MovieWidget::toggleMute);
    connect(m_controls, &MovieControls::seekRequested, this, &MovieWidget::seek);
    connect(m_controls, &MovieControls::volumeRequested, this, &MovieWidget::setVolume);

    const MovieContainer container = m_location.isEmpty() ? MovieContainer::Refused : SniffMovieContainer(m_location);
    if (container == MovieContainer::Refused) {
        showFailure();
        return;
    }
    if (FlvKeyframeFinder::Applies(m_location)) {
        m_keyframeFinder = new FlvKeyframeFinder(m_location, this);
        connect(m_keyframeFinder, &FlvKeyframeFinder::found, this, &MovieWidget::playFromKeyframe);
        connect(m_keyframeFinder, &FlvKeyframeFinder::failed, this, [this] {
            if (m_message.isEmpty())
                seekPlayer(m_seekTarget);
        });
    }
    startPlayer(m_location, container);
}

MovieWidget::~MovieWidget()
{
    // Once detached and the callback cleared, no other thread can reach this
    // widget; calls already queued die with it.
    if (m_renderer)
        m_renderer->detach();
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        FreeInBackground(m_mpv, std::move(m_renderer));
    }
}

QRect MovieWidget::pictureRect() const
{
    return QRect(0, 0, width(), std::max(0, height() - ControlBarHeight));
}

void MovieWidget::startPlayer(const QString& location, MovieContainer container)
{
    const Core core = TakeCore();
    m_mpv = core.mpv;
    if (!core.render) {
        showFailure();
        return;
    }
    // The core may have been made before its source was known; the container
    // read is set now, before anything is loaded.
    SetContainerOptions(m_mpv, container);

    mpv_observe_property(m_mpv, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, Pause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, Mute, "mute", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, Volume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, VideoConfigured, "vo-configured", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, AudioOutput, "current-ao", MPV_FORMAT_STRING);
    mpv_observe_property(m_mpv, EndReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, DroppedByOutput, "frame-drop-count", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, DroppedByDecoder, "decoder-frame-drop-count", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, VideoTrack, "current-tracks/video/id", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, AudioTrack, "current-tracks/audio/id", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, CacheState, "demuxer-cache-state", MPV_FORMAT_NODE);
    // Errors only, read for the reason a source failed.
    mpv_request_log_messages(m_mpv, "error");
    mpv_set_wakeup_callback(m_mpv, &MovieWidget::onWakeup, this);

    m_renderer = std::make_unique<MovieRenderer>(core.render, [this] {
        // On the render thread: only queue the showing for the user-interface thread.
        if (!m_frameQueued.exchange(true))
            QMetaObject::invokeMethod(this, &MovieWidget::showNewFrame, Qt::QueuedConnection);
    });
    updateTargetSize();

    // Every core starts paused, so that one can be made before its page is known.
    if (m_autoStart)
        command({"set", "pause", "no"});
    const QByteArray file = EncodeFileName(location);
    command({"loadfile", file.constData()});
    QTimer::singleShot(NothingPlayedTimeout, this, [this] {
        if (!playedAnything() && m_message.isEmpty())
            showFailure();
    });
}

void MovieWidget::onWakeup(void* context)
{
    // Called on a libmpv thread: only queue the work for the user-interface thread.
    auto* self = static_cast<MovieWidget*>(context);
    if (!self->m_eventsQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MovieWidget::handleEvents, Qt::QueuedConnection);
}

void MovieWidget::handleEvents()
{
    m_eventsQueued = false;
    while (m_mpv) {
        const mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MovieWidget::handleEvent(const mpv_event& event)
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
            showFailure();
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->playlist_entry_id == m_entryId && end->reason == MPV_END_FILE_REASON_ERROR && m_fromKeyframe) {
            // The server would not play from the keyframe after all.
            playSourceFrom(m_seekTarget);
            break;
        }
        if (end->playlist_entry_id == m_entryId
            && (end->reason == MPV_END_FILE_REASON_ERROR || end->reason == MPV_END_FILE_REASON_REDIRECT
                || (end->reason == MPV_END_FILE_REASON_EOF && !playedAnything())))
            showFailure();
        break;
    }
    case MPV_EVENT_LOG_MESSAGE:
        // The line may come after the failure it explains has been shown.
        if (const QString reason = TlsFailureReason(QString::fromUtf8(static_cast<const mpv_event_log_message*>(event.data)->text));
            !reason.isEmpty()) {
            m_failureReason = reason;
            if (!m_message.isEmpty())
                showFailure();
        }
        break;
    default:
        break;
    }
}

void MovieWidget::handlePropertyChange(std::uint64_t id, const mpv_event_property& property)
{
    // A track the movie lacks reads as no value.
    if (id == VideoTrack || id == AudioTrack) {
        (id == VideoTrack ? m_hasVideoTrack : m_hasAudioTrack) = property.format != MPV_FORMAT_NONE;
        m_soundOnly->setVisible(m_hasAudioTrack && !m_hasVideoTrack && m_message.isEmpty());
        return;
    }
    if (id == CacheState) {
        m_buffered.clear();
        if (property.format == MPV_FORMAT_NODE)
            m_buffered = SeekableRanges(*static_cast<const mpv_node*>(property.data));
        return;
    }
    if (property.format == MPV_FORMAT_NONE)
        return;
    const double number = property.format == MPV_FORMAT_DOUBLE ? *static_cast<const double*>(property.data) : 0;
    const bool flag = property.format == MPV_FORMAT_FLAG && *static_cast<const int*>(property.data);
    switch (id) {
    case TimePos:
        // Until the new file's first frame libmpv may give a time from nowhere.
        if (m_landingAt && number - m_timeShift < *m_landingAt - 1)
            break;
        m_landingAt.reset();
        m_position = number - m_timeShift;
        m_controls->setPosition(m_position);
        break;
    case Duration:
        // Played from a keyframe, libmpv sees only part of the file.
        if (m_fromKeyframe && m_duration > 0)
            break;
        m_duration = number;
        m_controls->setDuration(number);
        break;
    case Volume:
        m_controls->setVolume(int(number));
        break;
    case Pause:
        // A failed movie stays shown as not playing, whatever libmpv says.
        if (!m_message.isEmpty())
            break;
        m_paused = flag;
        m_controls->setPaused(flag);
        break;
    case Mute:
        m_muted = flag;
        m_controls->setMuted(flag);
        break;
    case VideoConfigured:
        m_hasPlayed = m_hasPlayed || flag;
        break;
    case AudioOutput:
        // Sound is opened once the first audio has been decoded.
        m_hasPlayed = true;
        break;
    case DroppedByOutput:
        m_framesDropped[0] = int(number);
        break;
    case DroppedByDecoder:
        m_framesDropped[1] = int(number);
        break;
    case EndReached:
        // The last frame stays at the end, so a file that ends before anything
        // was shown or heard would otherwise leave a silent black area.
        if (flag && !playedAnything())
            showFailure();
        break;
    }
}

bool MovieWidget::playedAnything() const
{
    return m_hasPlayed || m_framesRendered > 0;
}

void MovieWidget::showNewFrame()
{
    m_frameQueued = false;
    if (!m_message.isEmpty())
        return;
    m_framesRendered = m_renderer->finishedVideoFrames();
    // The window may have moved to a screen of another pixel ratio.
    updateTargetSize();
    update(pictureRect());
}

void MovieWidget::updateTargetSize()
{
    const QSize size = (QSizeF(pictureRect().size()) * devicePixelRatioF()).toSize().expandedTo({1, 1});
    if (m_renderer && size != m_targetSize) {
        m_targetSize = size;
        m_renderer->setTargetSize(size, devicePixelRatioF());
    }
}

void MovieWidget::showFailure()
{
    m_message = m_failureReason.isEmpty() ? CannotPlayText : CannotPlayText.chopped(1) + QStringLiteral(": ") + m_failureReason + QLatin1Char('.');
    // The bar shows that nothing plays: the play glyph, every control greyed.
    m_paused = true;
    m_controls->setPaused(true);
    m_controls->setEnabled(false);
    m_soundOnly->hide();
    if (m_mpv)
        command({"stop"});
    update();
}

void MovieWidget::command(std::initializer_list<const char*> arguments)
{
    std::vector<const char*> list(arguments);
    list.push_back(nullptr);
    mpv_command_async(m_mpv, 0, list.data());
}

void MovieWidget::togglePause()
{
    if (m_mpv && m_message.isEmpty())
        command({"cycle", "pause"});
}

void MovieWidget::toggleMute()
{
    if (m_mpv && m_message.isEmpty())
        command({"cycle", "mute"});
}

void MovieWidget::seek(double seconds)
{
    if (!m_mpv || !m_message.isEmpty())
        return;
    m_seekTarget = seconds;
    if (m_keyframeFinder && m_keyframeFinder->isUsable() && !isBuffered(seconds))
        m_keyframeFinder->find(seconds, m_duration);
    else
        seekPlayer(seconds);
}

void MovieWidget::seekPlayer(double seconds)
{
    if (m_keyframeFinder)
        m_keyframeFinder->cancel();
    const QByteArray target = QByteArray::number(seconds + m_timeShift, 'f', 3);
    command({"seek", target.constData(), "absolute"});
}

bool MovieWidget::isBuffered(double seconds) const
{
    const double time = seconds + m_timeShift;
    return std::any_of(m_buffered.begin(), m_buffered.end(),
                       [time](const auto& range) { return range.first <= time && time <= range.second; });
}

void MovieWidget::playFromKeyframe(qint64 offset, double seconds)
{
    // The movie may have failed while the keyframe was looked for.
    if (!m_message.isEmpty())
        return;
    const QByteArray address = m_keyframeFinder->address(offset).toUtf8();
    const QByteArray protocols = "protocol_whitelist=[" + FlvSeekProtocols().toUtf8() + ']';
    // The file's own times are kept, so the control bar shows where in the
    // movie the keyframe is; the address reaches no protocol beyond these. The
    // header copy holds the codec configuration, so half a second of tags
    // shows every stream, rather than the five FFmpeg reads by default.
    loadFile(address, {{"rebase-start-time", "no"}, {"stream-lavf-o", protocols.constData()},
                       {"demuxer-lavf-analyzeduration", "0.5"}});
    m_fromKeyframe = true;
    m_timeShift = m_keyframeFinder->startSeconds();
    m_landingAt = seconds;
}

void MovieWidget::playSourceFrom(double seconds)
{
    const QByteArray start = QByteArray::number(seconds, 'f', 3);
    loadFile(EncodeFileName(m_location), {{"start", start.constData()}});
    m_fromKeyframe = false;
    m_timeShift = 0;
    m_landingAt.reset();
}

void MovieWidget::loadFile(const QByteArray& file, std::initializer_list<std::pair<const char*, const char*>> options)
{
    // The new file is the movie's from now on.
    m_entryId = 0;
    m_buffered.clear();
    LoadFileAsync(m_mpv, file, options);
}

void MovieWidget::setVolume(int percent)
{
    if (m_mpv && m_message.isEmpty()) {
        double volume = percent;
        mpv_set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &volume);
    }
}

void MovieWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect picture = pictureRect();
    if (!m_message.isEmpty() || !m_renderer) {
        painter.fillRect(picture, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(picture.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_message);
        return;
    }
    // libmpv draws the black bars itself, so only what no frame covers is filled.
    const int framesDrawn = m_renderer->draw(painter, picture, !PaintsToScreen(*this, painter));
    if (framesDrawn > 0 && !m_firstFramePainted) {
        m_firstFramePainted = true;
        emit firstFramePainted();
    }
}

void MovieWidget::resizeEvent(QResizeEvent*)
{
    m_controls->setGeometry(0, height() - ControlBarHeight, width(), ControlBarHeight);
    m_soundOnly->setGeometry(pictureRect());
    // The shown frame is rendered again at the new size; libmpv letterboxes it.
    updateTargetSize();
}

void MovieWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint()))
        togglePause();
}
