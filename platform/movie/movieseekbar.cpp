/*
 * Turns a slider into a seek bar that jumps to clicks and swaps its handle for a turning ring
 * during a wait. The timer's running state is the waiting flag: setWaiting starts or stops it, and
 * paintEvent chooses ring or plain slider by it. Each paint records the handle's left edge, which
 * sliderChange compares with the new one to skip needless repaints.
 */
#include "platform/movie/movieseekbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <algorithm>

namespace {

// How fast the ring turns.
constexpr int RingStepMs = 80;
constexpr int RingStepDegrees = 30;

} // namespace

MovieSeekBar::MovieSeekBar(const QColor& ringColour, const QColor& background, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
    , m_ringColour(ringColour)
    , m_background(background)
    , m_turn(new QTimer(this))
{
    m_turn->setInterval(RingStepMs);
    QObject::connect(m_turn, &QTimer::timeout, this, [this] {
        // Twelve steps make a full turn, 330 wrapping to 0, in about 960 ms.
        m_ringAngle = (m_ringAngle + RingStepDegrees) % 360;
        update(handleRect());
    });
}

void MovieSeekBar::setWaiting(bool waiting)
{
    if (waiting == m_turn->isActive())
        return;
    if (waiting)
        m_turn->start();
    else
        m_turn->stop();
    update();
}

void MovieSeekBar::jumpTo(int value)
{
    // Out-of-range values are clamped here, so the signal carries the position read back. It is
    // emitted by hand because Qt does so only while the handle is held down.
    setSliderPosition(value);
    emit sliderMoved(sliderPosition());
}

void MovieSeekBar::mousePressEvent(QMouseEvent* event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && maximum() > minimum() && !handle.contains(at)) {
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        // Half a handle is taken off so that the handle centres under the click: with a groove 210
        // wide at 0, a handle of 10 and a range of 0 to 1000, a click at 105 gives 100 of 200, so
        // 500.
        const int value = QStyle::sliderValueFromPosition(minimum(), maximum(), at.x() - groove.x() - handle.width() / 2,
                                                          groove.width() - handle.width(), option.upsideDown);
        jumpTo(value);
    }
    // The handle is now under the pointer, so the base class starts a drag.
    QSlider::mousePressEvent(event);
}

void MovieSeekBar::sliderChange(SliderChange change)
{
    if (change == SliderValueChange && handleLeft() == m_paintedHandleLeft)
        return;
    QSlider::sliderChange(change);
}

void MovieSeekBar::paintEvent(QPaintEvent* event)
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
    // An odd side gives the ring a middle pixel to centre on: 16 becomes 17.
    const int side = std::min(handle.width(), handle.height()) | 1;
    const QRectF ring(handle.center().x() - side / 2 + 1.5, handle.center().y() - side / 2 + 1.5, side - 3, side - 3);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawEllipse(ring.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(m_ringColour, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts sixteenths of a degree anticlockwise, so the negated angle turns the ring
    // clockwise; 270 degrees leave a quarter open.
    painter.drawArc(ring, -m_ringAngle * 16, 270 * 16);
}

QRect MovieSeekBar::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}
