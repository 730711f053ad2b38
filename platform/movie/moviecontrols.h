#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

// The movie's control bar: play/pause, position / duration, a seek bar, mute and
// volume. It only shows what it is told and reports what the user asks for,
// with the mouse or through a screen reader.
class MovieControls : public QWidget {
    Q_OBJECT

public:
    static constexpr int Height = 20;

    explicit MovieControls(QWidget* parent = nullptr);

    void setPaused(bool paused);
    // While playing, the position comes with every frame; the bar and the
    // times move on once it enters a new quarter second, paused at once.
    void setPosition(double seconds);
    void setDuration(double seconds);
    void setMuted(bool muted);
    void setVolume(int percent);
    // A seek on its way: the bar and the times stay at seconds, whatever
    // position comes meanwhile, and a wait that lasts shows a turning ring in
    // place of the handle, until clearSeekTarget().
    void setSeekTarget(double seconds);
    // The seek landed or was given up: the bar shows the position again.
    void clearSeekTarget();

    bool isPaused() const { return m_paused; }
    bool isMuted() const { return m_muted; }

    // A time in seconds as m:ss, or h:mm:ss from an hour on.
    static QString timeText(double seconds);

signals:
    void playPauseClicked();
    void seekRequested(double seconds);
    void muteClicked();
    void volumeRequested(int percent);

private:
    // Makes the bar's switches and sliders known to assistive technology as
    // such, once for the program (moviecontrolsaccessible.cpp).
    static void makeAccessible();
    void showTimes();
    void showPosition();
    void showBarAt(double seconds);
    void requestSeek(int milliseconds);

    QToolButton* m_playPause;
    QLabel* m_times;
    QSlider* m_seekBar;
    QToolButton* m_mute;
    QSlider* m_volume;
    // The ring shows only once a seek has waited this long, so seeks that
    // land at once leave the handle as it is.
    QTimer* m_waitSign;
    std::optional<double> m_seekTarget;
    double m_position = 0;
    // Where the bar and the times last showed the movie.
    double m_shownPosition = 0;
    double m_duration = 0;
    bool m_paused = true;
    bool m_muted = false;
};
