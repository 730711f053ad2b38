#include "platform/movie/moviecontrols.h"

#include "platform/movie/controlglyphs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Light on the dark bar; the user's style and icon theme are made for their
// own window colours, often light, and their media icons dark.
const QColor BarColour(32, 32, 32);
const QColor GlyphColour(224, 224, 224);
// Still seen on the bar, but plainly dimmer than a control that works.
const QColor GreyedColour(104, 104, 104);
// How long a seek waits before the bar shows it, and how fast the ring turns.
constexpr int WaitSignDelayMs = 250;
constexpr int RingStepMs = 80;
constexpr int RingStepDegrees = 30;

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

// The position changes many times a second; the bar is repainted only when
// its handle would be drawn somewhere else. While a seek waits for the
// movie, a turning ring stands in place of the handle.
class SeekBar : public QSlider {
public:
    explicit SeekBar(QWidget* parent) : QSlider(Qt::Horizontal, parent), m_turn(new QTimer(this))
    {
        m_turn->setInterval(RingStepMs);
        QObject::connect(m_turn, &QTimer::timeout, this, [this] {
            m_ringAngle = (m_ringAngle + RingStepDegrees) % 360;
            update(handleRect());
        });
    }

    void setWaiting(bool waiting)
    {
        if (waiting == m_turn->isActive())
            return;
        if (waiting)
            m_turn->start();
        else
            m_turn->stop();
        update();
    }

    // Where the user sends the handle at once, by a click or a screen reader.
    void jumpTo(int value)
    {
        setSliderPosition(value);
        emit sliderMoved(sliderPosition());
    }

protected:
    // A left click off the handle jumps there, as in other players, and a
    // drag goes on from it; the keys keep their steps.
    void mousePressEvent(QMouseEvent* event) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QPoint at = event->position().toPoint();
        if (event->button() == Qt::LeftButton && maximum() > minimum() && !handle.contains(at)) {
            const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
            const int value = QStyle::sliderValueFromPosition(minimum(), maximum(), at.x() - groove.x() - handle.width() / 2,
                                                              groove.width() - handle.width(), option.upsideDown);
            jumpTo(value);
        }
        QSlider::mousePressEvent(event);
    }

    void sliderChange(SliderChange change) override
    {
        if (change == SliderValueChange && handleLeft() == m_paintedHandleLeft)
            return;
        QSlider::sliderChange(change);
    }

    void paintEvent(QPaintEvent* event) override
    {
        m_paintedHandleLeft = handleLeft();
        if (!m_turn->isActive()) {
            QSlider::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_SliderGroove;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
        const QRect handle = handleRect();
        const int side = std::min(handle.width(), handle.height()) | 1;
        const QRectF ring(handle.center().x() - side / 2 + 1.5, handle.center().y() - side / 2 + 1.5, side - 3, side - 3);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BarColour);
        painter.drawEllipse(ring.adjusted(-1, -1, 1, 1));
        painter.setPen(QPen(GlyphColour, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(ring, -m_ringAngle * 16, 270 * 16);
    }

private:
    QRect handleRect() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }
    int handleLeft() const { return handleRect().left(); }

    QTimer* m_turn;
    int m_ringAngle = 0;
    int m_paintedHandleLeft = -1;
};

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

// A button that turns something on and off (playing, sound) but is drawn as a
// plain one: a screen reader is told it as Qt tells a checkable tool button,
// a check box checked while on, and its actions click it.
class SwitchAccessible : public QAccessibleWidget {
public:
    SwitchAccessible(QToolButton* button, std::function<bool(const MovieControls&)> isOn)
        : QAccessibleWidget(button, QAccessible::CheckBox), m_isOn(std::move(isOn))
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // No controls while they are being taken down: nothing is on.
        const auto* controls = qobject_cast<const MovieControls*>(widget()->parentWidget());
        state.checked = controls && m_isOn(*controls);
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName != toggleAction() && actionName != pressAction())
            QAccessibleWidget::doAction(actionName);
        else if (widget()->isEnabled())
            button()->click();
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }

    std::function<bool(const MovieControls&)> m_isOn;
};

// A slider as a screen reader has it: in the user's units (seconds, percent)
// whatever it counts in, and set as the user moves it.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // unit: the slider's steps in one of the user's units.
    SliderAccessible(QSlider* slider, int unit, std::function<void(int)> move)
        : QAccessibleWidget(slider, QAccessible::Slider), m_unit(unit), m_move(std::move(move))
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return slider()->value() / double(m_unit); }
    QVariant maximumValue() const override { return slider()->maximum() / double(m_unit); }
    QVariant minimumValue() const override { return slider()->minimum() / double(m_unit); }
    QVariant minimumStepSize() const override { return 1.0; }

    void setCurrentValue(const QVariant& value) override
    {
        bool number = false;
        const double wanted = value.toDouble(&number);
        // A bar with no length yet cannot be moved with the mouse either.
        if (!number || !std::isfinite(wanted) || !slider()->isEnabled() || slider()->maximum() <= slider()->minimum())
            return;
        const double steps = std::clamp(wanted * m_unit, double(slider()->minimum()), double(slider()->maximum()));
        m_move(int(std::lround(steps)));
    }

private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }

    int m_unit;
    std::function<void(int)> m_move;
};

QAccessibleInterface* ControlAccessible(const QString& className, QObject* object)
{
    // Asked for every object of the program: only the bar's own are taken.
    if (!object || !object->isWidgetType() || !qobject_cast<MovieControls*>(object->parent()))
        return nullptr;
    const QString name = object->objectName();
    if (className == QLatin1String("QToolButton") && name == QLatin1String("playPause"))
        return new SwitchAccessible(static_cast<QToolButton*>(object),
                                    [](const MovieControls& controls) { return !controls.isPaused(); });
    if (className == QLatin1String("QToolButton") && name == QLatin1String("mute"))
        return new SwitchAccessible(static_cast<QToolButton*>(object),
                                    [](const MovieControls& controls) { return controls.isMuted(); });
    // The seek bar counts milliseconds; it is read in seconds.
    if (auto* bar = dynamic_cast<SeekBar*>(object); bar && name == QLatin1String("seekBar")) {
        return new SliderAccessible(bar, 1000, [bar](int milliseconds) { bar->jumpTo(milliseconds); });
    }
    if (className == QLatin1String("QSlider") && name == QLatin1String("volume")) {
        auto* volume = static_cast<QSlider*>(object);
        return new SliderAccessible(volume, 1, [volume](int percent) { volume->setValue(percent); });
    }
    return nullptr;
}

void MakeControlsAccessible()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(ControlAccessible);
    installed = true;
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
    , m_seekBar(MakeSlider(new SeekBar(this), "seekBar"))
    , m_mute(MakeButton(this, "mute"))
    , m_volume(MakeSlider(new QSlider(Qt::Horizontal, this), "volume"))
    , m_waitSign(new QTimer(this))
{
    // Before anything asks for the controls' interfaces, which are then kept.
    MakeControlsAccessible();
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
    connect(m_seekBar, &QSlider::sliderReleased, this, [this] { setPosition(m_position); });
    connect(m_seekBar, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            requestSeek(m_seekBar->sliderPosition());
    });
    m_waitSign->setSingleShot(true);
    m_waitSign->setInterval(WaitSignDelayMs);
    connect(m_waitSign, &QTimer::timeout, this, [this] { static_cast<SeekBar*>(m_seekBar)->setWaiting(true); });
}

void MovieControls::setPaused(bool paused)
{
    m_playPause->setIcon(ControlGlyphIcon(paused ? ControlGlyph::Play : ControlGlyph::Pause, GlyphColour, GreyedColour));
    if (std::exchange(m_paused, paused) != paused)
        TellCheckedChanged(m_playPause);
}

void MovieControls::setPosition(double seconds)
{
    const bool newSecond = WholeSeconds(seconds) != WholeSeconds(m_position);
    m_position = seconds;
    // A seek on its way keeps the bar where it goes.
    if (m_seekTarget)
        return;
    showBarAt(seconds);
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
    static_cast<SeekBar*>(m_seekBar)->setWaiting(false);
    if (!m_seekTarget)
        return;
    m_seekTarget.reset();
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
    m_times->setText(timeText(m_seekTarget.value_or(m_position)) + QStringLiteral(" / ") + timeText(m_duration));
}

void MovieControls::requestSeek(int milliseconds)
{
    emit seekRequested(milliseconds / 1000.0);
}
