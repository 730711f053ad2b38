#pragma once

#include "platform/movie/moviecontrols.h"
#include "platform/movie/movieplayer.h"

#include <QString>
#include <QWidget>

class SoundOnlyCaption;

// The FLV movie of a player page: the picture letterboxed on black above a
// control bar. It only shows: its MoviePlayer plays. grab() shows the picture
// as seen.
class MovieWidget : public QWidget {
    Q_OBJECT

public:
    // The control bar along the bottom edge; the picture gets the rest.
    static constexpr int ControlBarHeight = MovieControls::Height;

    // source: the page's file parameter, exactly; autoStart: play at once;
    // folder: where a relative source is found (see MovieLocation).
    MovieWidget(const QString& source, bool autoStart, QWidget* parent = nullptr, const QString& folder = QString());

    const QString& source() const { return m_source; }
    // What libmpv is given to play; empty when the source's scheme is refused.
    const QString& location() const { return m_location; }
    bool autoStart() const { return m_autoStart; }
    MoviePlayer& player() { return m_player; }
    const MoviePlayer& player() const { return m_player; }

    const QString& message() const { return m_player.message(); }
    double position() const { return m_player.position(); }
    double duration() const { return m_player.duration(); }
    bool isPaused() const { return m_player.isPaused(); }
    bool isMuted() const { return m_player.isMuted(); }
    int framesRendered() const { return m_player.framesRendered(); }
    int framesDropped() const { return m_player.framesDropped(); }
    // The area the picture is letterboxed into: all but the control bar.
    QRect pictureRect() const;

    void togglePause() { m_player.togglePause(); }
    void toggleMute() { m_player.toggleMute(); }
    void seek(double seconds) { m_player.seek(seconds); }
    void setVolume(int percent) { m_player.setVolume(percent); }

signals:
    // The first video frame has been painted (for measuring start-up).
    void firstFramePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showFailure();
    void showNewFrame();
    void updateTargetSize();

    QString m_source;
    QString m_location;
    bool m_autoStart;
    MoviePlayer m_player;
    MovieControls* m_controls;
    SoundOnlyCaption* m_soundOnly;
    bool m_firstFrameSignalled = false;
};
