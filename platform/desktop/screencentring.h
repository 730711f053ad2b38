#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

// Centres a window's frame on the primary screen (the whole screen, not the
// part left free by panels). Before the window manager has framed a window,
// its frame is not known yet: the window is then centred by its own size, and
// centred again, once, as soon as its frame is known.
class ScreenCentring : public QObject {
    Q_OBJECT

public:
    // Call before the window shows, each time it is about to.
    static void centre(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScreenCentring(QWidget* window);
    // Moves the window so its frame, as far as known, is centred; true when
    // the frame was known.
    static bool moveToCentre(QWidget* window);
    void centreOnceFramed();
    void finish();

    QWidget* m_window;
    QTimer m_looking;
    int m_looks = 0;
    bool m_finished = false;
};
