#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

// Centres a window's frame on the primary screen (the whole screen, not the
// part left free by panels). Before the window manager has framed a window,
// its frame is not known yet: the window is then centred by its own size, and
// centred again, once, as soon as its frame is known.
class ScreenCentring : public QObject {
    Q_OBJECT

public:
    // Call before the window shows, each time it is about to. shift: the
    // window is placed that far from the centre, as far as the screen allows
    // (a second copy of a window beside the first, not on top of it).
    static void centre(QWidget* window, QPoint shift = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenCentring(QWidget* window, QPoint shift);
    // Moves the window so its frame, as far as known, is centred (and
    // shifted); true when the frame was known.
    static bool moveToCentre(QWidget* window, QPoint shift);
    void centreOnceFramed();
    void finish();

    QWidget* m_window;
    QPoint m_shift;
    QTimer m_looking;
    int m_looks = 0;
    bool m_finished = false;
};
