#include "platform/desktop/maximiserefusal.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

MaximiseRefusal::MaximiseRefusal(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    follow(window->windowHandle());
}

void MaximiseRefusal::follow(QWindow* handle)
{
    if (!handle || handle == m_followed)
        return;
    if (m_followed)
        m_followed->removeEventFilter(this);
    m_followed = handle;
    m_stage = Stage::None;
    connect(handle, &QWindow::windowStateChanged, this, &MaximiseRefusal::asked);
    handle->installEventFilter(this);
}

void MaximiseRefusal::asked(Qt::WindowState state)
{
    // Told as the request leaves, before the compositor answers: the frame
    // that answers it may then be of the size it gives.
    if (state != Qt::WindowMaximized || m_stage != Stage::None)
        return;
    m_stage = Stage::Asked;
    m_ownMaximum = m_followed->maximumSize();
    m_ownSize = m_window->size();
    m_followed->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void MaximiseRefusal::granted(Qt::WindowStates states)
{
    if (m_stage == Stage::Asked && (states & Qt::WindowMaximized)) {
        // Asked back once a frame of the granted size has gone out: weston
        // ignores it before, and keeps the window maximised.
        m_stage = Stage::Granted;
        QTimer::singleShot(FrameWaitMs, this, &MaximiseRefusal::giveBack);
    } else if (m_stage == Stage::GivenBack && !(states & Qt::WindowMaximized)) {
        // Only now its own size again: a frame of it while the compositor
        // still held the window maximised would break the connection.
        m_stage = Stage::None;
        m_followed->setMaximumSize(m_ownMaximum);
        m_window->resize(m_ownSize);
    }
}

void MaximiseRefusal::giveBack()
{
    if (m_stage != Stage::Granted || !m_followed)
        return;
    m_stage = Stage::GivenBack;
    m_followed->setWindowStates(m_followed->windowStates() & ~Qt::WindowMaximized);
}

bool MaximiseRefusal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange))
        follow(m_window->windowHandle());
    // The compositor's answers; the window's own requests come as signals.
    else if (watched == m_followed && event->type() == QEvent::WindowStateChange && event->spontaneous())
        granted(m_followed->windowStates());
    else if (m_stage == Stage::Granted && event->type() == QEvent::UpdateRequest)
        QTimer::singleShot(0, this, &MaximiseRefusal::giveBack); // after this frame is drawn and sent
    return false;
}
