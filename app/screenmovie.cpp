/*
 * Works out which of several browser hosts has the movie on screen and reports when that answer or
 * the movie's state may have changed. follow() registers a host, and followMovie() hooks up each
 * movie it loads. Listeners get a bare changed() and ask player() or picturePlays() for the
 * current state.
 */
#include "app/screenmovie.h"

#include "platform/movie/movieplayer.h"
#include "platform/pagehost/webbrowser.h"

#include <QEvent>

ScreenMovie::ScreenMovie(QObject* parent) : QObject(parent) {}

void ScreenMovie::follow(WebBrowser& browser)
{
    m_browsers.append(&browser);
    // A host is hidden with its window: closed, or the program ending.
    browser.installEventFilter(this);
    connect(&browser, &WebBrowser::movieChanged, this, [this, host = &browser] { followMovie(host); });
    // The host may already have a movie, for which no movieChanged will come.
    followMovie(&browser);
}

void ScreenMovie::followMovie(WebBrowser* browser)
{
    if (MoviePlayer* player = browser->player()) {
        connect(player, &MoviePlayer::pausedChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::atEndChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::durationChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::volumeChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::mutedChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::tracksChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::failed, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::seeked, this, [this, player] {
            // Movies in hidden hosts stay connected, so a seek is passed on only if its movie is
            // the one on screen now.
            if (this->player() == player)
                emit seeked();
        });
    }
    emit changed();
}

MoviePlayer* ScreenMovie::player() const
{
    // Searched from the last host followed to the first, so a later one wins when two are visible
    // with movies.
    for (auto host = m_browsers.crbegin(); host != m_browsers.crend(); ++host) {
        if (*host && (*host)->isVisible() && (*host)->player())
            return (*host)->player();
    }
    return nullptr;
}

bool ScreenMovie::picturePlays() const
{
    const MoviePlayer* shown = player();
    // Sound without a picture does not count, so it does not keep the screen on.
    return shown && shown->isPlaying() && shown->hasPicture();
}

bool ScreenMovie::eventFilter(QObject* watched, QEvent* event)
{
    // Just watches: the event is passed on to the base class, not swallowed, so the host still
    // handles it.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        emit changed();
    return QObject::eventFilter(watched, event);
}
