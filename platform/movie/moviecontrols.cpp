#include "platform/movie/moviecontrols.h"

#include "platform/movie/controlglyphs.h"
#include "platform/movie/movieseekbar.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Light on the dark bar; the user's style and icon theme are made for their
// own window colours, often light, and their media icons dark.
const QColor BarColour(32, 32, 32);
const QColor GlyphColour(224, 224, 224);
// Still seen on the bar, but plainly dimmer than a control that works.
const QColor GreyedColour(104, 104, 104);
// How long a seek waits before the bar shows it.
constexpr int WaitSignDelayMs = 250;
// While playing, the bar and the times move on at each quarter second of the
// movie, whole seconds among them.
constexpr double ShownStepsPerSecond = 4;

QToolButton* MakeButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    // First: the name tells the accessibility factory which control it is.
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(MovieControls::Height, MovieControls::Height);
    button->setIconSize({14, 14});
    return button;
}

// Whole seconds, as the times show them.
long WholeSeconds(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? long(seconds) : 0;
}

QSlider* MakeSlider(QSlider* slider, const char* name)
{
    slider->setObjectName(QLatin1String(name));
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setFixedHeight(MovieControls::Height);
    return slider;
}

void TellCheckedChanged(QObject* control)
{
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

MovieControls::MovieControls(QWidget* parent)
    : QWidget(parent)
    , m_playPause(MakeButton(this, "playPause"))
    , m_times(new QLabel(this))
    , m_seekBar(MakeSlider(new MovieSeekBar(GlyphColour, BarColour, this), "seekBar"))
    , m_mute(MakeButton(this, "mute"))
    , m_volume(MakeSlider(new QSlider(Qt::Horizontal, this), "volume"))
    , m_waitSign(new QTimer(this))
{
    // Before anything asks for the controls' interfaces, which are then kept.
    makeAccessible();
    m_playPause->setAccessibleName(QStringLiteral("Play"));
    m_seekBar->setAccessibleName(QStringLiteral("Position"));
    m_mute->setAccessibleName(QStringLiteral("Mute"));
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    setFixedHeight(Height);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, BarColour);
    colours.setColor(QPalette::WindowText, GlyphColour);
    // A button under the pointer is drawn raised in the button colours:
    // kept dark too, so the glyph still shows.
    colours.setColor(QPalette::Button, BarColour.lighter(180));
    colours.setColor(QPalette::ButtonText, GlyphColour);
    colours.setColor(QPalette::Light, BarColour.lighter(250));
    colours.setColor(QPalette::Midlight, BarColour.lighter(210));
    colours.setColor(QPalette::Mid, BarColour.lighter(130));
    colours.setColor(QPalette::Dark, BarColour.darker(150));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        colours.setColor(QPalette::Disabled, role, GreyedColour);
    // Sliders draw their filled part and handle in these.
    colours.setColor(QPalette::Disabled, QPalette::Highlight, BarColour.lighter(200));
    colours.setColor(QPalette::Disabled, QPalette::Button, BarColour.lighter(130));
    colours.setColor(QPalette::Disabled, QPalette::Light, BarColour.lighter(160));
    setPalette(colours);

    QFont small = font();
    small.setPixelSize(11);
    m_times->setFont(small);
    m_seekBar->setRange(0, 0);
    m_volume->setRange(0, 100);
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
    setPaused(true);
    setMuted(false);
    showTimes();

    connect(m_playPause, &QToolButton::clicked, this, &MovieControls::playPauseClicked);
    connect(m_mute, &QToolButton::clicked, this, &MovieControls::muteClicked);
    connect(m_volume, &QSlider::valueChanged, this, &MovieControls::volumeRequested);
    // Dragging seeks as the handle moves; a click on the groove seeks to where it was clicked.
    connect(m_seekBar, &QSlider::sliderMoved, this, &MovieControls::requestSeek);
    // The handle returns to the real position once dropped; a seek that lands
    // moves it on, one that brings no new position (past the end of a cut
    // file, say) leaves it where the movie is.
    connect(m_seekBar, &QSlider::sliderReleased, this, [this] {
        if (!m_seekTarget)
            showPosition();
    });
    connect(m_seekBar, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            requestSeek(m_seekBar->sliderPosition());
    });
    m_waitSign->setSingleShot(true);
    m_waitSign->setInterval(WaitSignDelayMs);
    connect(m_waitSign, &QTimer::timeout, this, [this] { static_cast<MovieSeekBar*>(m_seekBar)->setWaiting(true); });
}

void MovieControls::setPaused(bool paused)
{
    m_playPause->setIcon(ControlGlyphIcon(paused ? ControlGlyph::Play : ControlGlyph::Pause, GlyphColour, GreyedColour));
    if (std::exchange(m_paused, paused) != paused)
        TellCheckedChanged(m_playPause);
    // Stopped, the bar shows exactly where, not the last quarter second passed.
    if (paused && !m_seekTarget && m_position != m_shownPosition)
        showPosition();
}

void MovieControls::setPosition(double seconds)
{
    m_position = seconds;
    // A seek on its way keeps the bar where it goes.
    if (m_seekTarget)
        return;
    // A few moves a second are seen as smooth; one a frame costs a repaint
    // and a trip to the window system each time the handle moves a pixel.
    if (!m_paused && std::floor(seconds * ShownStepsPerSecond) == std::floor(m_shownPosition * ShownStepsPerSecond))
        return;
    showPosition();
}

void MovieControls::showPosition()
{
    const bool newSecond = WholeSeconds(m_position) != WholeSeconds(m_shownPosition);
    m_shownPosition = m_position;
    showBarAt(m_position);
    if (newSecond)
        showTimes();
}

void MovieControls::setSeekTarget(double seconds)
{
    m_seekTarget = seconds;
    showBarAt(seconds);
    showTimes();
    if (!m_waitSign->isActive())
        m_waitSign->start();
}

void MovieControls::clearSeekTarget()
{
    m_waitSign->stop();
    static_cast<MovieSeekBar*>(m_seekBar)->setWaiting(false);
    if (!m_seekTarget)
        return;
    m_seekTarget.reset();
    m_shownPosition = m_position;
    showBarAt(m_position);
    showTimes();
}

void MovieControls::showBarAt(double seconds)
{
    if (m_seekBar->isSliderDown())
        return;
    const QSignalBlocker blocker(m_seekBar);
    m_seekBar->setValue(int(std::lround(seconds * 1000)));
}

void MovieControls::setDuration(double seconds)
{
    m_duration = seconds;
    const QSignalBlocker blocker(m_seekBar);
    m_seekBar->setRange(0, int(std::lround(seconds * 1000)));
    m_seekBar->setPageStep(std::max(1000, m_seekBar->maximum() / 10));
    showTimes();
}

void MovieControls::setMuted(bool muted)
{
    m_mute->setIcon(ControlGlyphIcon(muted ? ControlGlyph::Muted : ControlGlyph::Sound, GlyphColour, GreyedColour));
    if (std::exchange(m_muted, muted) != muted)
        TellCheckedChanged(m_mute);
}

void MovieControls::setVolume(int percent)
{
    const QSignalBlocker blocker(m_volume);
    m_volume->setValue(percent);
}

QString MovieControls::timeText(double seconds)
{
    const long total = WholeSeconds(seconds);
    const long hours = total / 3600;
    const long minutes = total / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

void MovieControls::showTimes()
{
    m_times->setText(timeText(m_seekTarget.value_or(m_shownPosition)) + QStringLiteral(" / ") + timeText(m_duration));
}

void MovieControls::requestSeek(int milliseconds)
{
    emit seekRequested(milliseconds / 1000.0);
}
