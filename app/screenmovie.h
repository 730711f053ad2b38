#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class MoviePlayer;
class WebBrowser;

// The movie on screen, wherever it plays: the page hosts of the main window
// and of the full-screen window are followed, and the movie of a host shown
// counts, the one added last first. Tells when that movie or its state
// changes.
class ScreenMovie : public QObject {
    Q_OBJECT

public:
    explicit ScreenMovie(QObject* parent = nullptr);

    void follow(WebBrowser& browser);

    // The player of that movie; null when no shown page has a movie.
    MoviePlayer* player() const;
    // A movie with a picture plays: the screen should stay on.
    bool picturePlays() const;

signals:
    // Another movie, or its state other than the position.
    void changed();
    // A seek on the movie on screen has landed.
    void seeked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followMovie(WebBrowser* browser);

    QList<QPointer<WebBrowser>> m_browsers;
};
