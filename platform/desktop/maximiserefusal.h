#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;
class QWindow;

// Keeps a fixed-size window out of the maximised state. Where the desktop
// draws the title bar the window manager leaves out the maximise button; on a
// Wayland desktop Qt draws its own, with a maximise button whatever the
// window's flags say, and a compositor that maximises a window must get a
// frame of the maximised size, or it drops the connection. So a maximise is
// let through and given back as soon as the compositor has granted it: for
// that moment the window takes the compositor's size, then its own again.
class MaximiseRefusal : public QObject {
    Q_OBJECT

public:
    // Made a child of window; lives as long as it.
    explicit MaximiseRefusal(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Stage { None, Asked, Granted, GivenBack };
    // Longest wait for the frame of the granted size.
    static constexpr int FrameWaitMs = 500;

    void follow(QWindow* handle);
    void asked(Qt::WindowState state);
    void granted(Qt::WindowStates states);
    void giveBack();

    QWidget* m_window;
    QPointer<QWindow> m_followed;
    Stage m_stage = Stage::None;
    QSize m_ownMaximum;
    QSize m_ownSize;
};
