#include "platform/pagehost/webbrowser.h"

#include "platform/base/isurl.h"
#include "platform/movie/moviewidget.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

// Only a regular local file is a page; anything else (a URL, a folder, a
// device, a missing or unreadable file) reads as an empty page.
QByteArray ReadPageFile(const QString& location)
{
    if (location.isEmpty() || IsUrl(location) || !QFileInfo(location).isFile())
        return {};
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

WebBrowser::WebBrowser(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    showPage(HostedPage());
}

WebBrowser::~WebBrowser() = default;

void WebBrowser::Navigate(const QString& location)
{
    bool cancel = false;
    emit OnBeforeNavigate2(location, cancel);
    if (cancel)
        return;
    // Read now: the page file may be deleted as soon as any document completes.
    showPage(ReadHostedPage(ReadPageFile(location)));
    QMetaObject::invokeMethod(this, [this, location] { complete(location); }, Qt::QueuedConnection);
}

void WebBrowser::complete(const QString& location)
{
    m_completedLocation = location;
    emit OnDocumentComplete(location);
}

void WebBrowser::showPage(const HostedPage& page)
{
    m_background = page.background;
    QPalette background = palette();
    background.setColor(QPalette::Window, m_background);
    setPalette(background);

    // The old movie goes first, so its player is torn down before a new one starts.
    m_movie.reset();
    if (page.movie) {
        m_movieSize = page.movie->size;
        const MovieParameters& movie = page.movie->parameters;
        m_movie = std::make_unique<MovieWidget>(m_makePlayer ? m_makePlayer(movie.file, movie.autoStart)
                                                             : std::make_unique<MoviePlayer>(movie.file, movie.autoStart),
                                                this);
        m_movie->setTakesKeys(m_movieKeys);
        placeMovie();
        m_movie->show();
    }
    emit movieChanged();
}

MoviePlayer* WebBrowser::player() const
{
    return m_movie ? &m_movie->player() : nullptr;
}

// The page centres its object in one table cell that fills the view.
void WebBrowser::placeMovie()
{
    if (!m_movie)
        return;
    const QSize free = size() - m_movieSize;
    m_movie->setGeometry(QRect(QPoint(free.width() / 2, free.height() / 2), m_movieSize));
}

void WebBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeMovie();
}

// Keys sent to the page stay with it, as with a browser control: the window
// around it sees only the keys sent to the window itself.
void WebBrowser::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void WebBrowser::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}
