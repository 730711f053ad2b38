/*
 * Builds the bar of controls under a movie's picture and turns clicks and drags on it into
 * signals. It controls no player itself: MovieWidget passes the signals to libmpv, and the
 * property changes libmpv reports come back through the setters. A button's icon therefore changes
 * on such a report, not on the click. The last reported position and duration are kept in seconds
 * for the time label, while the seek bar counts in milliseconds.
 */
#include "platform/moviecontrols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace {

QToolButton* MakeButton(QWidget* parent, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Clicks on the bar leave the keyboard focus with the widget that had it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(MovieControls::Height, MovieControls::Height);
    button->setIconSize({14, 14});
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

QSlider* MakeSlider(QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setFixedHeight(MovieControls::Height);
    return slider;
}

} // namespace

MovieControls::MovieControls(QWidget* parent)
    : QWidget(parent)
    , m_playPause(MakeButton(this, QStyle::SP_MediaPlay))
    , m_times(new QLabel(this))
    , m_seekBar(MakeSlider(this))
    , m_mute(MakeButton(this, QStyle::SP_MediaVolume))
    , m_volume(MakeSlider(this))
{
    setFixedHeight(Height);
    // The bar fills its own background, as MovieWidget paints only the picture area above it.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(32, 32, 32));
    colours.setColor(QPalette::WindowText, QColor(224, 224, 224));
    setPalette(colours);

    QFont small = font();
    small.setPixelSize(11);
    m_times->setFont(small);
    // There is nothing to seek in until setDuration() gives the bar a range.
    m_seekBar->setRange(0, 0);
    m_volume->setRange(0, 100);
    // Set before valueChanged is connected, so the starting value is not sent out as a volume
    // request.
    m_volume->setValue(100);
    m_volume->setFixedWidth(56);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(m_playPause);
    layout->addWidget(m_times);
    layout->addWidget(m_seekBar, 1);
    layout->addWidget(m_mute);
    layout->addWidget(m_volume);
    showTimes();

    connect(m_playPause, &QToolButton::clicked, this, &MovieControls::playPauseClicked);
    connect(m_mute, &QToolButton::clicked, this, &MovieControls::muteClicked);
    connect(m_volume, &QSlider::valueChanged, this, &MovieControls::volumeRequested);
    // Dragging seeks as the handle moves; a click on the groove seeks where it steps to.
    connect(m_seekBar, &QSlider::sliderMoved, this, &MovieControls::requestSeek);
    // The handle returns to the real position once dropped; a seek that lands
    // moves it on, one that brings no new position (past the end of a cut
    // file, say) leaves it where the movie is.
    connect(m_seekBar, &QSlider::sliderReleased, this, [this] { setPosition(m_position); });
    connect(m_seekBar, &QSlider::actionTriggered, this, [this](int action) {
        // The signal comes before value() is updated, so the step's target is read from
        // sliderPosition(). SliderMove is left out because sliderMoved has already asked for that
        // seek.
        if (action != QAbstractSlider::SliderMove)
            requestSeek(m_seekBar->sliderPosition());
    });
}

void MovieControls::setPaused(bool paused)
{
    // The icon shows what a click will do, unlike the mute button's, which shows the present
    // state.
    m_playPause->setIcon(style()->standardIcon(paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
}

void MovieControls::setPosition(double seconds)
{
    m_position = seconds;
    // During a drag the handle stays with the mouse; only the stored position and the label follow
    // the movie.
    if (!m_seekBar->isSliderDown()) {
        const QSignalBlocker blocker(m_seekBar);
        m_seekBar->setValue(int(std::lround(seconds * 1000)));
    }
    showTimes();
}

void MovieControls::setDuration(double seconds)
{
    m_duration = seconds;
    const QSignalBlocker blocker(m_seekBar);
    m_seekBar->setRange(0, int(std::lround(seconds * 1000)));
    // A click on the groove steps a tenth of the movie, but at least one second: 300 s gives 30000
    // ms, 5 s gives 1000.
    m_seekBar->setPageStep(std::max(1000, m_seekBar->maximum() / 10));
    showTimes();
}

void MovieControls::setMuted(bool muted)
{
    m_mute->setIcon(style()->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
}

void MovieControls::setVolume(int percent)
{
    // Without the blocker, a volume reported by the player would go back to it as a new request.
    const QSignalBlocker blocker(m_volume);
    m_volume->setValue(percent);
}

QString MovieControls::TimeText(double seconds)
{
    // Fractions are cut off, and negative, infinite or NaN times read as 0:00. 3725.9 becomes
    // 3725, shown as 1:02:05; 65 is shown as 1:05.
    const long total = std::isfinite(seconds) && seconds > 0 ? long(seconds) : 0;
    const long hours = total / 3600;
    const long minutes = total / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

void MovieControls::showTimes()
{
    m_times->setText(TimeText(m_position) + QStringLiteral(" / ") + TimeText(m_duration));
}

void MovieControls::requestSeek(int milliseconds)
{
    // Dividing by a double keeps the fraction: 12500 asks for 12.5 s. m_position stays as it is
    // until the player reports a new one.
    emit seekRequested(milliseconds / 1000.0);
}
