#pragma once

#include "platform/movie/movieplayer.h"
#include "platform/pagehost/hostedpage.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>

class MovieWidget;

// Korvalo's page host: shows a generated player page or blank page, that is its
// background and its Flash movie, as a MovieWidget. It runs no script, follows
// no link, loads nothing from the network and never navigates on its own.
class WebBrowser : public QWidget {
    Q_OBJECT

public:
    explicit WebBrowser(QWidget* parent = nullptr);
    ~WebBrowser() override;

    // Raises OnBeforeNavigate2 at once; unless cancelled, reads and shows the
    // page at `location` (a local path) before returning, and raises
    // OnDocumentComplete later from the event loop. A location that cannot be
    // read shows an empty page.
    void Navigate(const QString& location);

    // Makes the players of the movies of pages shown from now on. Without
    // one, a relative source is found in the process's current folder and
    // every movie starts at full volume.
    void setMovieFactory(MoviePlayerFactory factory) { m_makePlayer = std::move(factory); }
    // Whether those movies take the keyboard focus and their keys.
    void setMovieKeys(bool on) { m_movieKeys = on; }

    // The movie of the page shown, and its player; nullptr when it has none.
    MovieWidget* movie() const { return m_movie.get(); }
    MoviePlayer* player() const;
    QColor backgroundColor() const { return m_background; }
    // The location of the last navigation that completed; empty before any.
    const QString& completedLocation() const { return m_completedLocation; }

signals:
    // Connect directly: the handler sets `cancel` to drop the navigation.
    void OnBeforeNavigate2(const QString& url, bool& cancel);
    void OnDocumentComplete(const QString& url);
    // A page was shown: movie() is another one, or none.
    void movieChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void showPage(const HostedPage& page);
    void placeMovie();
    void complete(const QString& location);

    QColor m_background;
    QSize m_movieSize;
    std::unique_ptr<MovieWidget> m_movie;
    QString m_completedLocation;
    MoviePlayerFactory m_makePlayer;
    bool m_movieKeys = true;
};
