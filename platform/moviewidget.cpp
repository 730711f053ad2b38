#include "platform/moviewidget.h"

#include "platform/filenamecodec.h"
#include "platform/moviecontainer.h"
#include "platform/moviecontrols.h"
#include "platform/moviesource.h"
#include "platform/movietls.h"
#include "platform/soundonlycaption.h"
#include "platform/soundlibraries.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <mpv/client.h>
#include <mpv/render.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString CannotPlayText = QStringLiteral("This movie cannot be played.");

// A hanging server is given up on after this long; the movie then shows its message.
constexpr const char* NetworkTimeoutSeconds = "15";

// A source that brings nothing, whatever its protocol (an RTMP stream nobody
// publishes, an endless run of zeros after an FLV header), would be waited on
// for ever: it is given up on after this long, as a hanging server is.
constexpr std::chrono::seconds NothingPlayedTimeout(15);

// libmpv renders fastest into rows and a buffer aligned to 64 bytes.
constexpr std::size_t PixelAlignment = 64;

enum Observed : std::uint64_t {
    TimePos = 1, Duration, Pause, Mute, Volume, VideoConfigured, AudioOutput, EndReached, VideoTrack, AudioTrack
};

// libmpv is freed on a thread of its own, since freeing it can wait on a network
// read. Those threads are counted so the application can let them finish before
// the process exits; the state is never destroyed, as they may outlive main().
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
    teardowns.finished.wait_for(lock, std::chrono::seconds(3), [&] { return teardowns.running == 0; });
}

void FreeInBackground(mpv_handle* mpv, mpv_render_context* render)
{
    static std::once_flag waitAtExit;
    std::call_once(waitAtExit, [] { qAddPostRoutine(WaitForTeardowns); });

    Teardowns& teardowns = RunningTeardowns();
    {
        const std::lock_guard lock(teardowns.mutex);
        ++teardowns.running;
    }
    std::thread([mpv, render, &teardowns] {
        // The render context must go before the core it belongs to.
        if (render)
            mpv_render_context_free(render);
        mpv_terminate_destroy(mpv);
        const std::lock_guard lock(teardowns.mutex);
        --teardowns.running;
        teardowns.finished.notify_all();
    }).detach();
}

void SetComponentOptions(mpv_handle* mpv, bool autoStart, MovieContainer container)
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
    SetContainerOptions(mpv, container);
    SetTlsOptions(mpv);
}

// libmpv leaves the fourth byte of each pixel undefined (often 0), while the
// image's format, and any copy of it such as a screenshot, needs it at 0xff.
void MakeOpaque(uchar* pixels, QSize size, std::size_t stride)
{
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + stride * std::size_t(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] |= 0xff000000u;
    }
}

} // namespace

void MovieWidget::AlignedFree::operator()(uchar* pixels) const
{
    std::free(pixels);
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
    if (container == MovieContainer::Refused)
        showFailure();
    else
        startPlayer(m_location, container);
}

MovieWidget::~MovieWidget()
{
    // Once the callbacks are cleared no libmpv thread can reach this widget;
    // calls already queued die with it.
    if (m_render)
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        FreeInBackground(m_mpv, m_render);
    }
}

QRect MovieWidget::pictureRect() const
{
    return QRect(0, 0, width(), std::max(0, height() - ControlBarHeight));
}

void MovieWidget::startPlayer(const QString& location, MovieContainer container)
{
    // libmpv refuses to start unless numbers are read and written the C way, and
    // QApplication has set the numeric locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    QuietSoundLibraries();
    m_mpv = mpv_create();
    if (!m_mpv) {
        showFailure();
        return;
    }
    SetComponentOptions(m_mpv, m_autoStart, container);
    if (mpv_initialize(m_mpv) < 0) {
        showFailure();
        return;
    }

    mpv_observe_property(m_mpv, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, Pause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, Mute, "mute", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, Volume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, VideoConfigured, "vo-configured", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, AudioOutput, "current-ao", MPV_FORMAT_STRING);
    mpv_observe_property(m_mpv, EndReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, VideoTrack, "current-tracks/video/id", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, AudioTrack, "current-tracks/audio/id", MPV_FORMAT_INT64);
    // Errors only, read for the reason a source failed.
    mpv_request_log_messages(m_mpv, "error");
    mpv_set_wakeup_callback(m_mpv, &MovieWidget::OnWakeup, this);

    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_render, m_mpv, parameters) < 0) {
        m_render = nullptr;
        showFailure();
        return;
    }
    mpv_render_context_set_update_callback(m_render, &MovieWidget::OnRenderUpdate, this);

    const QByteArray file = EncodeFileName(location);
    command({"loadfile", file.constData()});
    QTimer::singleShot(NothingPlayedTimeout, this, [this] {
        if (!playedAnything() && m_message.isEmpty())
            showFailure();
    });
}

void MovieWidget::OnWakeup(void* context)
{
    // Called on a libmpv thread: only queue the work for the user-interface thread.
    auto* self = static_cast<MovieWidget*>(context);
    if (!self->m_eventsQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MovieWidget::handleEvents, Qt::QueuedConnection);
}

void MovieWidget::OnRenderUpdate(void* context)
{
    auto* self = static_cast<MovieWidget*>(context);
    if (!self->m_renderQueued.exchange(true)) {
        QMetaObject::invokeMethod(self, [self] {
            self->m_renderQueued = false;
            if (mpv_render_context_update(self->m_render) & MPV_RENDER_UPDATE_FRAME)
                self->renderFrame();
        }, Qt::QueuedConnection);
    }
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
    if (property.format == MPV_FORMAT_NONE)
        return;
    const double number = property.format == MPV_FORMAT_DOUBLE ? *static_cast<const double*>(property.data) : 0;
    const bool flag = property.format == MPV_FORMAT_FLAG && *static_cast<const int*>(property.data);
    switch (id) {
    case TimePos:
        m_position = number;
        m_controls->setPosition(number);
        break;
    case Duration:
        m_duration = number;
        m_controls->setDuration(number);
        break;
    case Volume:
        m_controls->setVolume(int(number));
        break;
    case Pause:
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

void MovieWidget::renderFrame()
{
    if (!m_message.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize size = (QSizeF(pictureRect().size()) * ratio).toSize().expandedTo({1, 1});
    if (m_frame.size() != size) {
        const std::size_t stride = (std::size_t(size.width()) * 4 + PixelAlignment - 1) / PixelAlignment * PixelAlignment;
        m_frame = QImage();
        m_pixels.reset(static_cast<uchar*>(std::aligned_alloc(PixelAlignment, stride * size.height())));
        std::memset(m_pixels.get(), 0, stride * size.height());
        m_frame = QImage(m_pixels.get(), size.width(), size.height(), qsizetype(stride), QImage::Format_RGB32);
        m_frame.setDevicePixelRatio(ratio);
    }

    mpv_render_frame_info next{};
    mpv_render_context_get_info(m_render, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &next});
    if ((next.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(next.flags & MPV_RENDER_FRAME_INFO_REDRAW))
        ++m_framesRendered;

    int surfaceSize[2] = {size.width(), size.height()};
    char format[] = "bgr0";
    std::size_t stride = std::size_t(m_frame.bytesPerLine());
    int blockForTargetTime = 0;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_pixels.get()},
        // The user-interface thread never waits for a frame's display time.
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_render, parameters);
    MakeOpaque(m_pixels.get(), size, stride);
    update(pictureRect());
}

void MovieWidget::showFailure()
{
    m_message = m_failureReason.isEmpty() ? CannotPlayText : CannotPlayText.chopped(1) + QStringLiteral(": ") + m_failureReason + QLatin1Char('.');
    m_frame = QImage();
    m_pixels.reset();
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
    if (m_mpv && m_message.isEmpty()) {
        const QByteArray target = QByteArray::number(seconds, 'f', 3);
        command({"seek", target.constData(), "absolute"});
    }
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
    painter.fillRect(picture, Qt::black);
    if (!m_message.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(picture.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_message);
        return;
    }
    if (m_frame.isNull())
        return;
    painter.drawImage(picture.topLeft(), m_frame);
    if (m_framesRendered > 0 && !m_firstFramePainted) {
        m_firstFramePainted = true;
        emit firstFramePainted();
    }
}

void MovieWidget::resizeEvent(QResizeEvent*)
{
    m_controls->setGeometry(0, height() - ControlBarHeight, width(), ControlBarHeight);
    m_soundOnly->setGeometry(pictureRect());
    // Redraw the shown frame at the new size; libmpv letterboxes it.
    if (m_render && !m_frame.isNull())
        renderFrame();
}

void MovieWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint()))
        togglePause();
}
