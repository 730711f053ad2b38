#include "platform/movie/moviewidget.h"

#include "platform/movie/movierenderer.h"
#include "platform/movie/moviesource.h"
#include "platform/movie/soundonlycaption.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEngine>

#include <algorithm>

namespace {

// The screen ignores the fourth byte of a pixel, which libmpv leaves
// undefined; any other target, such as a grab, keeps it.
bool PaintsToScreen(const QWidget& widget, const QPainter& painter)
{
    QBackingStore* store = widget.backingStore();
    return store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
}

} // namespace

MovieWidget::MovieWidget(const QString& source, bool autoStart, QWidget* parent, const QString& folder)
    : QWidget(parent)
    , m_source(source)
    , m_location(MovieLocation(source, folder))
    , m_autoStart(autoStart)
    , m_player(m_location, autoStart)
    , m_controls(new MovieControls(this))
    , m_soundOnly(new SoundOnlyCaption(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_controls->setPaused(m_player.isPaused());
    // controls -> player
    connect(m_controls, &MovieControls::playPauseClicked, &m_player, &MoviePlayer::togglePause);
    connect(m_controls, &MovieControls::muteClicked, &m_player, &MoviePlayer::toggleMute);
    connect(m_controls, &MovieControls::seekRequested, &m_player, &MoviePlayer::seek);
    connect(m_controls, &MovieControls::volumeRequested, &m_player, &MoviePlayer::setVolume);
    // player -> controls and picture
    connect(&m_player, &MoviePlayer::positionChanged, m_controls, &MovieControls::setPosition);
    connect(&m_player, &MoviePlayer::durationChanged, m_controls, &MovieControls::setDuration);
    connect(&m_player, &MoviePlayer::pausedChanged, m_controls, &MovieControls::setPaused);
    connect(&m_player, &MoviePlayer::mutedChanged, m_controls, &MovieControls::setMuted);
    connect(&m_player, &MoviePlayer::volumeChanged, m_controls, &MovieControls::setVolume);
    connect(&m_player, &MoviePlayer::tracksChanged, this,
            [this] { m_soundOnly->setVisible(m_player.isSoundOnly() && m_player.message().isEmpty()); });
    connect(&m_player, &MoviePlayer::failed, this, &MovieWidget::showFailure);
    connect(&m_player, &MoviePlayer::frameReady, this, &MovieWidget::showNewFrame);
    m_player.start();
    updateTargetSize();
}

QRect MovieWidget::pictureRect() const
{
    return QRect(0, 0, width(), std::max(0, height() - ControlBarHeight));
}

void MovieWidget::showNewFrame()
{
    // The window may have moved to a screen of another pixel ratio.
    updateTargetSize();
    update(pictureRect());
}

void MovieWidget::updateTargetSize()
{
    const QSize size = (QSizeF(pictureRect().size()) * devicePixelRatioF()).toSize().expandedTo({1, 1});
    m_player.setTargetSize(size, devicePixelRatioF());
}

void MovieWidget::showFailure()
{
    // The bar shows that nothing plays: the play glyph, every control greyed.
    m_controls->setPaused(true);
    m_controls->setEnabled(false);
    m_soundOnly->hide();
    update();
}

void MovieWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect picture = pictureRect();
    MovieRenderer* renderer = m_player.renderer();
    if (!m_player.message().isEmpty() || !renderer) {
        painter.fillRect(picture, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(picture.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_player.message());
        return;
    }
    // libmpv draws the black bars itself, so only what no frame covers is filled.
    const int framesDrawn = renderer->draw(painter, picture, !PaintsToScreen(*this, painter));
    if (framesDrawn > 0 && !m_firstFrameSignalled) {
        m_firstFrameSignalled = true;
        emit firstFramePainted();
    }
}

void MovieWidget::resizeEvent(QResizeEvent*)
{
    m_controls->setGeometry(0, height() - ControlBarHeight, width(), ControlBarHeight);
    m_soundOnly->setGeometry(pictureRect());
    // The shown frame is rendered again at the new size; libmpv letterboxes it.
    updateTargetSize();
}

void MovieWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint()))
        m_player.togglePause();
}
