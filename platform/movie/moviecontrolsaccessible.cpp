// The control bar to assistive technology: its play and mute buttons as
// switches, its sliders in the user's units.

#include "platform/movie/moviecontrols.h"

#include "platform/movie/movieseekbar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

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
    if (auto* bar = dynamic_cast<MovieSeekBar*>(object); bar && name == QLatin1String("seekBar")) {
        return new SliderAccessible(bar, 1000, [bar](int milliseconds) { bar->jumpTo(milliseconds); });
    }
    if (className == QLatin1String("QSlider") && name == QLatin1String("volume")) {
        auto* volume = static_cast<QSlider*>(object);
        return new SliderAccessible(volume, 1, [volume](int percent) { volume->setValue(percent); });
    }
    return nullptr;
}

} // namespace

void MovieControls::makeAccessible()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(ControlAccessible);
    installed = true;
}
