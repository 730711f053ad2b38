#pragma once

#include <QColor>
#include <QSlider>

class QTimer;

// The control bar's seek bar, in milliseconds. The position changes many
// times a second; the bar is repainted only when its handle would be drawn
// somewhere else. While a seek waits for the movie, a turning ring stands in
// place of the handle.
class MovieSeekBar : public QSlider {
public:
    // The waiting ring is drawn in ringColour on a disc of background.
    MovieSeekBar(const QColor& ringColour, const QColor& background, QWidget* parent);

    void setWaiting(bool waiting);
    // Where the user sends the handle at once, by a click or a screen reader.
    void jumpTo(int value);

protected:
    // A left click off the handle jumps there, as in other players, and a
    // drag goes on from it; the keys keep their steps.
    void mousePressEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect handleRect() const;
    int handleLeft() const { return handleRect().left(); }

    QColor m_ringColour;
    QColor m_background;
    QTimer* m_turn;
    int m_ringAngle = 0;
    int m_paintedHandleLeft = -1;
};
