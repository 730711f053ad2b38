#include "app/screenmovie.h"

#include "platform/movie/moviewidget.h"
#include "platform/pagehost/webbrowser.h"

#include <QEvent>

ScreenMovie::ScreenMovie(QObject* parent) : QObject(parent) {}

void ScreenMovie::follow(WebBrowser& browser)
{
    m_browsers.append(&browser);
    // A host is hidden with its window: closed, or the program ending.
    browser.installEventFilter(this);
    connect(&browser, &WebBrowser::movieChanged, this, [this, host = &browser] { followMovie(host); });
    followMovie(&browser);
}

void ScreenMovie::followMovie(WebBrowser* browser)
{
    if (MovieWidget* movie = browser->movie()) {
        MoviePlayer* player = &movie->player();
        connect(player, &MoviePlayer::pausedChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::atEndChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::durationChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::volumeChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::mutedChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::tracksChanged, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::failed, this, &ScreenMovie::changed);
        connect(player, &MoviePlayer::seeked, this, [this, player] {
            const MovieWidget* shown = this->movie();
            if (shown && &shown->player() == player)
                emit seeked();
        });
    }
    emit changed();
}

MovieWidget* ScreenMovie::movie() const
{
    for (auto host = m_browsers.crbegin(); host != m_browsers.crend(); ++host) {
        if (*host && (*host)->isVisible() && (*host)->movie())
            return (*host)->movie();
    }
    return nullptr;
}

bool ScreenMovie::picturePlays() const
{
    const MovieWidget* shown = movie();
    return shown && shown->player().isPlaying() && shown->player().hasPicture();
}

bool ScreenMovie::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        emit changed();
    return QObject::eventFilter(watched, event);
}
