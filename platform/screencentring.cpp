#include "platform/screencentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

ScreenCentring::ScreenCentring(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

void ScreenCentring::Centre(QWidget* window)
{
    if (MoveToCentre(window))
        return;
    if (!window->findChild<ScreenCentring*>(QString(), Qt::FindDirectChildrenOnly))
        new ScreenCentring(window);
}

bool ScreenCentring::MoveToCentre(QWidget* window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window->frameGeometry();
    // move() places the frame's top-left corner, framed or not.
    window->move(screen.x() + (screen.width() - frame.width()) / 2,
                 screen.y() + (screen.height() - frame.height()) / 2);
    return frame.size() != window->size();
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager tells the frame when it frames the window, which
    // then moves or is exposed; a window hidden before that waits for its
    // next showing.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::UpdateRequest:
        if (m_window->frameGeometry().size() != m_window->size()) {
            MoveToCentre(m_window);
            deleteLater();
            m_window->removeEventFilter(this);
        }
        break;
    case QEvent::Hide:
        deleteLater();
        m_window->removeEventFilter(this);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
