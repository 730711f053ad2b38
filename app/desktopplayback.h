#pragma once

#include "platform/desktop/mediaplayercontrol.h"

#include <QObject>
#include <QPointer>

#include <functional>

class MoviePlayer;
class MprisService;
class ScreenMovie;
class ScreenSaverInhibitor;
class TFullScreenForm;
class TMainForm;

// The desktop around the movie on screen, in the main window or in full
// screen: the screen is kept on while a movie with a picture plays, and the
// desktop's media keys and controls reach the movie (MPRIS2).
class DesktopPlayback : public QObject, private MediaPlayerControl {
    Q_OBJECT

public:
    // desktop -> both windows: it follows their movies and controls them.
    // Goes before them.
    DesktopPlayback(TMainForm& mainForm, TFullScreenForm& fullScreenForm);
    ~DesktopPlayback() override;

    ScreenMovie& screenMovie() const { return *m_screenMovie; }
    // The name taken on the session bus; empty without one.
    QString busName() const;

private:
    void refresh();
    MoviePlayer* player() const;
    // The file list's entry of the movie chosen last; -1 when it came from
    // elsewhere (another folder, an address).
    int listedRow() const;
    // Plays the file list's entry `by` entries on from the movie's own, as the
    // arrow keys in the list do.
    void step(int by);
    // Runs play in the main window, after a full-screen window has closed.
    void playInMainWindow(const std::function<void()>& play);

    Status status() const override;
    quint64 track() const override { return m_track; }
    QString trackTitle() const override;
    QString trackUrl() const override;
    double trackLength() const override;
    double position() const override;
    double volume() const override;
    bool canPlay() const override;
    bool canSeek() const override;
    bool canGoNext() const override;
    bool canGoPrevious() const override;
    void play() override;
    void pause() override;
    void stop() override;
    void seekTo(double seconds) override;
    void setVolume(double volume) override;
    void next() override { step(1); }
    void previous() override { step(-1); }
    QString openUri(const QString& uri) override;
    void raise() override;
    void quit() override;

    TMainForm& m_mainForm;
    TFullScreenForm& m_fullScreenForm;
    ScreenMovie* m_screenMovie;
    ScreenSaverInhibitor* m_inhibitor;
    MprisService* m_mpris;
    // The movie the track number was given to.
    QPointer<MoviePlayer> m_trackMovie;
    quint64 m_track = 0;
    quint64 m_tracksShown = 0;
};
