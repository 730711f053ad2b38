#pragma once

#include "platform/movie/moviecontrols.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FlvKeyframeFinder;
class MovieRenderer;
class SoundOnlyCaption;
enum class MovieContainer;
struct mpv_event;
struct mpv_event_property;
struct mpv_handle;
struct mpv_render_context;

// The FLV movie of a player page, played by libmpv: the picture letterboxed on
// black above a control bar. libmpv decodes on its own threads and renders in
// software on a thread of ours into an image this widget paints, so grab()
// shows the picture as seen. libmpv starts only where numbers are written
// the C way: the program sets LC_NUMERIC to "C" once, before any movie.
class MovieWidget : public QWidget {
    Q_OBJECT

public:
    // The control bar along the bottom edge; the picture gets the rest.
    static constexpr int ControlBarHeight = MovieControls::Height;

    // source: the page's file parameter, exactly; autoStart: play at once;
    // folder: where a relative source is found (see MovieLocation).
    MovieWidget(const QString& source, bool autoStart, QWidget* parent = nullptr, const QString& folder = QString());
    ~MovieWidget() override;

    // Starts making libmpv ready on a thread of its own for the next movie made,
    // which then starts sooner. Does nothing while one is being made or waits.
    static void prepareLibmpv();

    const QString& source() const { return m_source; }
    // What libmpv is given to play; empty when the source's scheme is refused.
    const QString& location() const { return m_location; }
    bool autoStart() const { return m_autoStart; }

    // The text shown in place of the picture when the source cannot be played;
    // empty while it plays.
    const QString& message() const { return m_message; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    bool isPaused() const { return m_paused; }
    bool isMuted() const { return m_muted; }
    // Video frames rendered so far; redraws of a shown frame do not count.
    int framesRendered() const { return m_framesRendered; }
    // Frames libmpv dropped because they were late, when shown or when decoded.
    int framesDropped() const { return m_framesDropped[0] + m_framesDropped[1]; }
    // The area the picture is letterboxed into: all but the control bar.
    QRect pictureRect() const;

    void togglePause();
    void toggleMute();
    void seek(double seconds);
    void setVolume(int percent);

signals:
    // The first video frame has been painted (for measuring start-up).
    void firstFramePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static void onWakeup(void* context);

    void startPlayer(const QString& location, MovieContainer container);
    void handleEvents();
    void handleEvent(const mpv_event& event);
    void handlePropertyChange(std::uint64_t id, const mpv_event_property& property);
    void showNewFrame();
    void updateTargetSize();
    void showFailure();
    void seekPlayer(double seconds);
    bool isBuffered(double seconds) const;
    void playFromKeyframe(qint64 offset, double seconds);
    void playSourceFrom(double seconds);
    void loadFile(const QByteArray& file, std::initializer_list<std::pair<const char*, const char*>> options);
    bool playedAnything() const;
    void command(std::initializer_list<const char*> arguments);

    QString m_source;
    QString m_location;
    bool m_autoStart;
    MovieControls* m_controls;
    SoundOnlyCaption* m_soundOnly;
    mpv_handle* m_mpv = nullptr;
    std::unique_ptr<MovieRenderer> m_renderer;
    std::atomic<bool> m_eventsQueued = false;
    std::atomic<bool> m_frameQueued = false;
    QSize m_targetSize;
    QString m_message;
    // Why the source failed, in a few words, when libmpv said.
    QString m_failureReason;
    double m_position = 0;
    double m_duration = 0;
    bool m_paused;
    bool m_muted = false;
    bool m_hasPlayed = false;
    bool m_hasVideoTrack = false;
    bool m_hasAudioTrack = false;
    std::int64_t m_entryId = 0;
    // Network FLVs without keyframe index are played from a keyframe found
    // with byte range requests when a seek goes past what has been read.
    FlvKeyframeFinder* m_keyframeFinder = nullptr;
    bool m_fromKeyframe = false;
    // Added to the movie's time to get libmpv's while played from a keyframe.
    double m_timeShift = 0;
    double m_seekTarget = 0;
    // The keyframe's time while a file from it is being opened.
    std::optional<double> m_landingAt;
    // What libmpv has read and can seek in without reading again, in its time.
    std::vector<std::pair<double, double>> m_buffered;
    int m_framesRendered = 0;
    int m_framesDropped[2] = {};
    bool m_firstFramePainted = false;
};
