#pragma once

#include "platform/movie/moviecontrols.h"
#include "platform/movie/movieplayer.h"

#include <QString>
#include <QWidget>

#include <memory>

class GlMoviePicture;
class QPainter;
class SoundOnlyCaption;
class X11FramePresenter;

// The FLV movie of a player page: the picture letterboxed on black above a
// control bar. It only shows the MoviePlayer it is given, which plays. grab()
// shows the picture as seen.
class MovieWidget : public QWidget {
    Q_OBJECT

public:
    // The control bar along the bottom edge; the picture gets the rest.
    static constexpr int ControlBarHeight = MovieControls::Height;

    // Starts the player, not started yet, once it has somewhere to show its
    // frames; it goes with this widget.
    explicit MovieWidget(std::unique_ptr<MoviePlayer> player, QWidget* parent = nullptr);
    ~MovieWidget() override;

    MoviePlayer& player() { return *m_player; }
    const MoviePlayer& player() const { return *m_player; }

    const QString& source() const { return m_player->source(); }
    const QString& location() const { return m_player->location(); }
    bool autoStart() const { return m_player->autoStart(); }
    const QString& message() const { return m_player->message(); }
    const QString& failureReason() const { return m_player->failureReason(); }
    double position() const { return m_player->position(); }
    double duration() const { return m_player->duration(); }
    bool isPaused() const { return m_player->isPaused(); }
    bool isMuted() const { return m_player->isMuted(); }
    int framesRendered() const { return m_player->framesRendered(); }
    int framesDropped() const { return m_player->framesDropped(); }
    // The area the picture is letterboxed into: all but the control bar.
    QRect pictureRect() const;

    // Whether the movie takes the keyboard focus (a click, Tab) and its keys:
    // Space plays and pauses, Left and Right seek, Up and Down set the volume,
    // M mutes. Other keys go on to the page. On by default.
    void setTakesKeys(bool takesKeys);

    void togglePause() { m_player->togglePause(); }
    void toggleMute() { m_player->toggleMute(); }
    void seek(double seconds) { m_player->seek(seconds); }
    void setVolume(int percent) { m_player->setVolume(percent); }

signals:
    // The first video frame has been painted (for measuring start-up).
    void firstFramePainted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showFailure();
    void showNewFrame();
    // The picture area drawn again: by this widget, or over the OpenGL picture.
    void updatePicture();
    // What is drawn over the picture: the texts, and on the screen the focus mark.
    void paintOverPicture(QPainter& painter, bool toScreen);
    void updateTargetSize();
    // Where the presenter puts frames: the picture, while nothing is drawn
    // over it and it is seen whole; elsewhere and otherwise Qt draws them.
    void updatePresentTarget();
    // The movie's message and its reason, or the connecting text.
    void paintTexts(QPainter& painter, const QRect& area);
    void paintFocusMark(QPainter& painter, bool toScreen);
    // Where the bar shows the movie: the target of a seek on its way.
    double shownPosition() const;

    std::unique_ptr<MoviePlayer> m_player;
    MovieControls* m_controls;
    // OpenGL rendering: the picture, and a widget over it for what is drawn
    // over the picture. Hidden once the movie fails.
    GlMoviePicture* m_glPicture = nullptr;
    QWidget* m_overPicture = nullptr;
    SoundOnlyCaption* m_soundOnly;
    std::shared_ptr<X11FramePresenter> m_presenter;
    bool m_firstFrameSignalled = false;
    bool m_takesKeys = true;
};
