#pragma once

#include "platform/flv/keyframeseek.h"
#include "platform/movie/moviecontainer.h"
#include "platform/movie/movierendering.h"
#include "platform/movie/playersource.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FramePresenter;
class GlMovieRenderer;
class SoundLevel;
class MovieRenderer;
struct mpv_event;
struct mpv_event_property;
struct mpv_handle;

// A movie played by libmpv, without any window: owns the core, follows its
// events into the state below, and decides when the movie cannot be played.
// Frames are rendered on a thread of the renderer's own; whoever shows them
// draws renderer() when frameReady() says. libmpv is started off the
// user-interface thread, and the movie goes on once it is up; what the user
// asks before then (pause, volume, mute) is kept for it. libmpv starts only
// where numbers are written the C way: the program sets LC_NUMERIC to "C"
// once, before any movie.
class MoviePlayer : public QObject {
    Q_OBJECT

public:
    // A source that brings nothing, whatever its protocol (an RTMP stream
    // nobody publishes, an endless run of zeros after an FLV header), would be
    // waited on for ever: it is given up on after this long, as a hanging
    // server is. So is one that brings nothing the movie can play (a byte a
    // second, bytes that are no movie) while the movie plays: its position
    // has not moved for this long, and libmpv waits for the source.
    static constexpr std::chrono::milliseconds StallTimeout = std::chrono::seconds(15);

    // source: a path or an address, as a page names it; folder: where a
    // relative source is found (see MovieLocation). sound: the volume and mute
    // to start with and to keep what the user sets; full volume when null.
    MoviePlayer(const QString& source, bool autoStart, const QString& folder = QString(), SoundLevel* sound = nullptr,
                QObject* parent = nullptr);
    ~MoviePlayer() override;

    const QString& source() const { return m_source; }
    // What libmpv is given to play; empty when the source's scheme is refused.
    const QString& location() const { return m_location; }
    bool autoStart() const { return m_autoStart; }

    // Starts making libmpv ready on a thread of its own for the next movie,
    // which then starts sooner. Given the next movie's location, a local file
    // is also opened and its first frame decoded, paused, for the player of
    // that location to take over; nothing is shown or heard before it does.
    static void prepareLibmpv(const QString& location = QString());

    // Frames are also handed to presenter, which may put them on the screen
    // itself. Before start().
    void setFramePresenter(std::shared_ptr<FramePresenter> presenter) { m_presenter = std::move(presenter); }
    // Before start(); shorter only in tests.
    void setStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }
    // Loads the location once libmpv is up; what goes wrong from here on is
    // reported by failed().
    void start();

    // The text shown in place of the picture when the movie cannot be played;
    // empty while it plays.
    const QString& message() const { return m_message; }
    // Why, in a sentence shown under the message ("Connection refused.");
    // empty while the cause is not known.
    const QString& failureReason() const { return m_failureReason; }
    // A network movie that has shown and sounded nothing yet, and not failed.
    bool isConnecting() const { return m_network && m_message.isEmpty() && !shownOrHeard(); }
    // Where a seek asked for is on its way to, until it lands (seeked()).
    std::optional<double> seekTarget() const { return m_seekTarget; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    bool isPaused() const { return m_paused; }
    bool isMuted() const { return m_muted; }
    // The movie has sound and no picture.
    bool isSoundOnly() const { return m_hasAudioTrack && !m_hasVideoTrack; }
    bool hasPicture() const { return m_hasVideoTrack; }
    // The last frame is shown and nothing more plays.
    bool isAtEnd() const { return m_atEnd; }
    // Neither paused, failed nor at the end.
    bool isPlaying() const { return !m_paused && !m_atEnd && m_message.isEmpty(); }
    int volume() const { return m_volume; }
    // Video frames rendered so far; redraws of a shown frame do not count.
    int framesRendered() const { return m_framesRendered; }
    // Frames libmpv dropped because they were late, when shown or when decoded.
    int framesDropped() const { return m_droppedByOutput + m_droppedByDecoder; }
    // How this movie draws its frames, as chosen when it was made.
    MovieRendering rendering() const { return m_rendering; }
    // Software rendering: null until libmpv is up, and when no core could be made.
    MovieRenderer* renderer() const { return m_renderer.get(); }

    // OpenGL rendering: libmpv is up (glCoreReady() said so) and the movie
    // waits for the view's renderer, or plays through it.
    bool isGlCoreReady() const { return m_rendering == MovieRendering::OpenGl && m_mpv && m_message.isEmpty(); }
    // With the view's GL context current: the renderer the view draws the
    // movie with, and frees, with that context current, before this player
    // goes. The movie is loaded once the first is made. Null when libmpv
    // cannot draw with that context: the movie fails (see glFailed).
    std::unique_ptr<GlMovieRenderer> makeGlRenderer(std::function<void()> update);
    // The view drew a new video frame.
    void glFrameDrawn();
    // OpenGL stopped working (a lost context, say): the movie fails, and the
    // movies after it draw in software.
    void glFailed(const QString& why);
    // The picture's size in device pixels; the shown frame is rendered again at it.
    void setTargetSize(QSize pixels, qreal devicePixelRatio);

    // At the end, playing starts the movie again from its beginning.
    void togglePause();
    void setPaused(bool paused);
    void toggleMute();
    void seek(double seconds);
    // Kept within 0 to 100.
    void setVolume(int percent);

signals:
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void pausedChanged(bool paused);
    void mutedChanged(bool muted);
    void volumeChanged(int percent);
    void tracksChanged();
    void atEndChanged(bool atEnd);
    // A seek is on its way to seconds; seeked() follows once it lands.
    void seeking(double seconds);
    // A seek asked for has landed; the position is the new one.
    void seeked();
    // message() is set, or given a better reason.
    void failed();
    // A new frame can be drawn.
    void frameReady();
    // OpenGL rendering: libmpv is up and waits for the view's renderer.
    void glCoreReady();

private:
    struct CoreHandover;

    // Replies to libmpv's seeks, by the seek's number after this.
    static constexpr std::uint64_t SeekReplies = std::uint64_t(1) << 32;

    // movieplayer.cpp: the core, its events and the user's controls.
    static void onWakeup(void* context);
    void takeCore();
    void observeProperties();
    void handleEvents();
    void handleEvent(const mpv_event& event);
    void handlePropertyChange(std::uint64_t id, const mpv_event_property& property);
    void takeFrame();
    void loadFile(const QByteArray& file, std::vector<std::pair<const char*, const char*>> options);
    void command(std::initializer_list<const char*> arguments);

    // movieplayerfailures.cpp: when the movie is given up on, and why.
    bool shownOrHeard() const;
    void watchStalls();
    void checkStall();
    void fail();
    // Fails with reason unless a better one is known.
    void failBecause(const QString& reason);
    void loadEnded(int error);
    void networkFailed(const QString& shownReason);

    // movieplayerseeks.cpp: seeks, from libmpv or from a keyframe.
    void startKeyframeFinder();
    void followEnd(double seconds, bool grown);
    void seekLanded();
    void carryOut(const KeyframeSeek::Step& step);

    QString m_source;
    QString m_location;
    bool m_autoStart;
    MovieRendering m_rendering;
    bool m_awaitsGlRenderer = false;
    MovieContainer m_container;
    // Read from the network, by libmpv or by Korvalo's reader.
    bool m_network;
    std::chrono::milliseconds m_stallTimeout = StallTimeout;
    QPointer<SoundLevel> m_sound;
    // Where the core made off this thread waits for the player.
    std::shared_ptr<CoreHandover> m_handover;
    mpv_handle* m_mpv = nullptr;
    std::unique_ptr<MovieRenderer> m_renderer;
    std::shared_ptr<FramePresenter> m_presenter;
    std::atomic<bool> m_eventsQueued = false;
    std::atomic<bool> m_frameQueued = false;
    QSize m_targetSize;
    qreal m_targetRatio = 1;
    QString m_message;
    QString m_failureReason;
    // What libmpv logged of its source while it opened, if it gave a reason.
    QString m_loggedReason;
    double m_position = 0;
    double m_duration = 0;
    bool m_paused;
    bool m_muted;
    int m_volume;
    bool m_atEnd = false;
    std::optional<double> m_seekTarget;
    std::uint64_t m_seekNumber = 0;
    // The seek on its way has been handed to libmpv, whose next restart lands it.
    bool m_seekHandedOver = false;
    // Since the movie last moved on or read something it can play, while it plays.
    QTimer m_stallCheck;
    QElapsedTimer m_sinceProgress;
    // libmpv's time up to which the movie has been read.
    double m_readUpTo;
    // libmpv has nothing to play and waits for the source.
    bool m_starved = true;
    // libmpv opened a picture or a sound output: something was shown or heard.
    bool m_outputOpened = false;
    bool m_hasVideoTrack = false;
    bool m_hasAudioTrack = false;
    std::int64_t m_entryId = 0;
    int m_framesRendered = 0;
    int m_droppedByOutput = 0;
    int m_droppedByDecoder = 0;
    // How the location is read, and the keyframe finder that searches it.
    PlayerSource m_playerSource;
    // FLVs without keyframe index are played from a keyframe found with byte
    // range requests when a seek goes past what has been read. The finder is
    // made once a network movie has a length, a local file's at once.
    KeyframeSeek m_seek{nullptr};
    // The local file's own length, up to its last whole tag, which libmpv
    // does not know without a length in the header (a recording cut off, or
    // still being written); 0 until found.
    double m_fileLength = 0;
};

// Makes the player of each movie a page names, with what the program keeps
// between movies: source and autoStart as the page gives them.
using MoviePlayerFactory = std::function<std::unique_ptr<MoviePlayer>(const QString& source, bool autoStart)>;
