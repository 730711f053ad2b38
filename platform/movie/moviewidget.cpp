#include "platform/movie/moviewidget.h"

#include "platform/movie/glmoviepicture.h"
#include "platform/movie/movierenderer.h"
#include "platform/movie/soundonlycaption.h"
#include "platform/movie/x11framepresenter.h"

#include <QBackingStore>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPixmapCache>
#include <QUrl>

#include <algorithm>

namespace {

// How far Left and Right seek, and Up and Down change the volume.
constexpr double SeekStepSeconds = 5;
constexpr int VolumeStep = 5;
// The focus mark along the picture's edges.
constexpr int FocusMarkWidth = 2;
// The texts shown in place of the picture keep this far from its edges; a
// reason stands this far below its message.
constexpr int TextMargin = 8;
constexpr int ReasonGap = 4;

// The screen ignores the fourth byte of a pixel, which libmpv leaves
// undefined; any other target, such as a grab, keeps it.
bool PaintsToScreen(const QWidget& widget, const QPainter& painter)
{
    QBackingStore* store = widget.backingStore();
    return store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
}

// Draws what goes over an OpenGL picture; lets the picture show elsewhere.
class OverPicture : public QWidget {
public:
    OverPicture(std::function<void(QPainter&, bool)> paint, QWidget* parent) : QWidget(parent), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_paint(painter, PaintsToScreen(*this, painter));
    }

private:
    std::function<void(QPainter&, bool)> m_paint;
};

} // namespace

MovieWidget::MovieWidget(std::unique_ptr<MoviePlayer> player, QWidget* parent)
    : QWidget(parent)
    , m_player(std::move(player))
    , m_controls(new MovieControls(this))
    , m_soundOnly(nullptr)
{
    if (m_player->rendering() == MovieRendering::OpenGl) {
        m_glPicture = new GlMoviePicture(*m_player, this);
        connect(m_glPicture, &GlMoviePicture::firstFrameDrawn, this, [this] {
            m_firstFrameSignalled = true;
            // The connecting text goes.
            m_overPicture->update();
            emit firstFramePainted();
        });
        m_overPicture = new OverPicture([this](QPainter& painter, bool toScreen) { paintOverPicture(painter, toScreen); }, this);
    }
    // Over the picture, whichever draws it.
    m_soundOnly = new SoundOnlyCaption(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_controls->setPaused(m_player->isPaused());
    // The kept level shows also on a movie that never reaches libmpv.
    m_controls->setVolume(m_player->volume());
    m_controls->setMuted(m_player->isMuted());
    // controls -> player
    connect(m_controls, &MovieControls::playPauseClicked, m_player.get(), &MoviePlayer::togglePause);
    connect(m_controls, &MovieControls::muteClicked, m_player.get(), &MoviePlayer::toggleMute);
    connect(m_controls, &MovieControls::seekRequested, m_player.get(), &MoviePlayer::seek);
    connect(m_controls, &MovieControls::volumeRequested, m_player.get(), &MoviePlayer::setVolume);
    // player -> controls and picture
    connect(m_player.get(), &MoviePlayer::positionChanged, m_controls, &MovieControls::setPosition);
    connect(m_player.get(), &MoviePlayer::durationChanged, m_controls, &MovieControls::setDuration);
    // At the end nothing plays: the button offers to play it again.
    const auto showPlaying = [this] { m_controls->setPaused(m_player->isPaused() || m_player->isAtEnd()); };
    connect(m_player.get(), &MoviePlayer::pausedChanged, m_controls, showPlaying);
    connect(m_player.get(), &MoviePlayer::atEndChanged, m_controls, showPlaying);
    connect(m_player.get(), &MoviePlayer::seeking, m_controls, &MovieControls::setSeekTarget);
    connect(m_player.get(), &MoviePlayer::seeked, m_controls, &MovieControls::clearSeekTarget);
    connect(m_player.get(), &MoviePlayer::mutedChanged, m_controls, &MovieControls::setMuted);
    connect(m_player.get(), &MoviePlayer::volumeChanged, m_controls, &MovieControls::setVolume);
    connect(m_player.get(), &MoviePlayer::tracksChanged, this, [this] {
        m_soundOnly->setVisible(m_player->isSoundOnly() && m_player->message().isEmpty());
        updatePresentTarget();
        // The caption takes the place of the connecting text.
        updatePicture();
    });
    connect(m_player.get(), &MoviePlayer::failed, this, &MovieWidget::showFailure);
    // The frame that stays when the movie stops is given to Qt too (see showNewFrame).
    const auto giveStayingFrameToQt = [this](bool stays) {
        if (stays && m_presenter)
            update(pictureRect());
    };
    connect(m_player.get(), &MoviePlayer::pausedChanged, this, giveStayingFrameToQt);
    connect(m_player.get(), &MoviePlayer::atEndChanged, this, giveStayingFrameToQt);
    connect(m_player.get(), &MoviePlayer::frameReady, this, &MovieWidget::showNewFrame);
    if (!m_glPicture) {
        m_presenter = X11FramePresenter::Create();
        m_player->setFramePresenter(m_presenter);
    }
    m_player->start();
    updateTargetSize();
}

MovieWidget::~MovieWidget()
{
    // Its renderer goes with its GL context current, before the player.
    delete m_glPicture;
    // The window may go with this widget; no frame is put into it after this.
    if (m_presenter)
        m_presenter->setTarget(0, {}, {}, 0);
    // The style keeps the control bar's pixmaps under its palette, which no
    // later bar shares: left, they would fill the cache's 10 MB.
    QPixmapCache::clear();
}

QRect MovieWidget::pictureRect() const
{
    return QRect(0, 0, width(), std::max(0, height() - ControlBarHeight));
}

void MovieWidget::updatePicture()
{
    if (m_overPicture)
        m_overPicture->update();
    update(pictureRect());
}

void MovieWidget::showNewFrame()
{
    // The OpenGL picture draws its own frames.
    if (m_glPicture)
        return;
    // The window may have moved to a screen of another pixel ratio, and a
    // widget may have come over the picture, which no event tells this one.
    updateTargetSize();
    updatePresentTarget();
    // The first frame is drawn here all the same, so that it is known to be
    // shown; so is a frame that stays, as the window system shows Qt's copy
    // where a menu or window over the picture went away.
    MovieRenderer* renderer = m_player->renderer();
    if (!m_firstFrameSignalled || !m_player->isPlaying() || !renderer || !renderer->framePresented())
        update(pictureRect());
}

void MovieWidget::updatePresentTarget()
{
    if (!m_presenter)
        return;
    const QRect picture = pictureRect();
    QWidget* host = nativeParentWidget();
    const bool seenWhole = host && isVisible() && !picture.isEmpty() && m_player->message().isEmpty()
        && !m_soundOnly->isVisible() && QRegion(picture).subtracted(visibleRegion()).isEmpty();
    if (!seenWhole) {
        m_presenter->setTarget(0, {}, {}, 0);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QRect area((QPointF(mapTo(host, picture.topLeft())) * ratio).toPoint(),
                     (QSizeF(picture.size()) * ratio).toSize());
    m_presenter->setTarget(unsigned(host->internalWinId()), area,
                           hasFocus() ? palette().color(QPalette::Highlight) : QColor(), qRound(FocusMarkWidth * ratio));
}

bool MovieWidget::eventFilter(QObject* watched, QEvent* event)
{
    // An ancestor moving or hiding moves or hides the picture.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updatePresentTarget();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MovieWidget::moveEvent(QMoveEvent*)
{
    updatePresentTarget();
}

void MovieWidget::showEvent(QShowEvent*)
{
    if (m_presenter) {
        for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
            ancestor->installEventFilter(this);
    }
    updatePresentTarget();
}

void MovieWidget::hideEvent(QHideEvent*)
{
    updatePresentTarget();
}

void MovieWidget::updateTargetSize()
{
    const QSize size = (QSizeF(pictureRect().size()) * devicePixelRatioF()).toSize().expandedTo({1, 1});
    m_player->setTargetSize(size, devicePixelRatioF());
}

void MovieWidget::showFailure()
{
    // The bar shows that nothing plays: the play glyph, every control greyed.
    m_controls->setPaused(true);
    m_controls->clearSeekTarget();
    m_controls->setEnabled(false);
    m_soundOnly->hide();
    // This widget draws the message in place of the picture.
    if (m_glPicture) {
        m_glPicture->hide();
        m_overPicture->hide();
    }
    updatePresentTarget();
    update();
}

void MovieWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect picture = pictureRect();
    if (m_glPicture && m_glPicture->isVisible())
        return;
    MovieRenderer* renderer = m_player->renderer();
    const bool connecting = m_player->isConnecting() && !m_soundOnly->isVisible();
    if (!m_player->message().isEmpty() || !renderer || connecting) {
        painter.fillRect(picture, Qt::black);
        paintOverPicture(painter, PaintsToScreen(*this, painter));
        return;
    }
    // libmpv draws the black bars itself, so only what no frame covers is filled.
    const bool toScreen = PaintsToScreen(*this, painter);
    const int framesDrawn = renderer->draw(painter, picture, !toScreen);
    if (framesDrawn > 0 && !m_firstFrameSignalled) {
        m_firstFrameSignalled = true;
        emit firstFramePainted();
    }
    paintFocusMark(painter, toScreen);
}

void MovieWidget::paintOverPicture(QPainter& painter, bool toScreen)
{
    painter.setPen(Qt::white);
    const QRect picture = pictureRect();
    if (!m_soundOnly->isVisible())
        paintTexts(painter, picture.adjusted(TextMargin, TextMargin, -TextMargin, -TextMargin));
    paintFocusMark(painter, toScreen);
}

void MovieWidget::paintTexts(QPainter& painter, const QRect& area)
{
    if (m_player->message().isEmpty()) {
        if (m_player->isConnecting())
            painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                             QStringLiteral("Connecting to %1\u2026").arg(QUrl(m_player->location()).host()));
        return;
    }
    // The message stays where it always was; the reason goes under it.
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QRect message;
    painter.drawText(area, flags, m_player->message(), &message);
    const QString& reason = m_player->failureReason();
    if (reason.isEmpty())
        return;
    const QRect below(area.left(), message.bottom() + 1 + ReasonGap, area.width(), area.bottom() - message.bottom() - ReasonGap);
    painter.drawText(below, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, reason);
}

void MovieWidget::paintFocusMark(QPainter& painter, bool toScreen)
{
    // On the screen only: a screenshot keeps the picture's own pixels.
    if (!toScreen || !hasFocus())
        return;
    const qreal inset = FocusMarkWidth / 2.0;
    painter.setPen(QPen(palette().color(QPalette::Highlight), FocusMarkWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(pictureRect()).adjusted(inset, inset, -inset, -inset));
}

void MovieWidget::resizeEvent(QResizeEvent*)
{
    m_controls->setGeometry(0, height() - ControlBarHeight, width(), ControlBarHeight);
    m_soundOnly->setGeometry(pictureRect());
    if (m_glPicture) {
        m_glPicture->setGeometry(pictureRect());
        m_overPicture->setGeometry(pictureRect());
    }
    // The shown frame is rendered again at the new size; libmpv letterboxes it.
    updateTargetSize();
    updatePresentTarget();
}

void MovieWidget::setTakesKeys(bool takesKeys)
{
    m_takesKeys = takesKeys;
    setFocusPolicy(takesKeys ? Qt::StrongFocus : Qt::NoFocus);
    if (!takesKeys)
        clearFocus();
}

void MovieWidget::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!m_takesKeys || !plain) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        // Held down, the key would pause and play by turns.
        if (!event->isAutoRepeat())
            m_player->togglePause();
        break;
    case Qt::Key_M:
        if (!event->isAutoRepeat())
            m_player->toggleMute();
        break;
    case Qt::Key_Left:
        m_player->seek(std::max(0.0, shownPosition() - SeekStepSeconds));
        break;
    case Qt::Key_Right: {
        const double target = shownPosition() + SeekStepSeconds;
        m_player->seek(m_player->duration() > 0 ? std::min(target, m_player->duration()) : target);
        break;
    }
    case Qt::Key_Up:
        m_player->setVolume(m_player->volume() + VolumeStep);
        break;
    case Qt::Key_Down:
        m_player->setVolume(m_player->volume() - VolumeStep);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

double MovieWidget::shownPosition() const
{
    // Steps taken while a seek is on its way go on from where it goes.
    return m_player->seekTarget().value_or(m_player->position());
}

void MovieWidget::focusInEvent(QFocusEvent*)
{
    updatePresentTarget();
    updatePicture();
}

void MovieWidget::focusOutEvent(QFocusEvent*)
{
    updatePresentTarget();
    updatePicture();
}

void MovieWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint()))
        m_player->togglePause();
}
