#include "platform/desktop/screencentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// How long after showing the frame is waited for, and how often looked at:
// the window manager may tell it without any event reaching the window.
constexpr int LookEveryMs = 25;
constexpr int Looks = 80;

} // namespace

ScreenCentring::ScreenCentring(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    m_looking.setInterval(LookEveryMs);
    connect(&m_looking, &QTimer::timeout, this, [this] {
        if (++m_looks >= Looks)
            finish();
        else
            centreOnceFramed();
    });
}

void ScreenCentring::centre(QWidget* window)
{
    if (moveToCentre(window))
        return;
    if (!window->findChild<ScreenCentring*>(QString(), Qt::FindDirectChildrenOnly))
        new ScreenCentring(window);
}

bool ScreenCentring::moveToCentre(QWidget* window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window->frameGeometry();
    // move() places the frame's top-left corner, framed or not.
    window->move(screen.x() + (screen.width() - frame.width()) / 2,
                 screen.y() + (screen.height() - frame.height()) / 2);
    return frame.size() != window->size();
}

void ScreenCentring::centreOnceFramed()
{
    if (m_finished || m_window->frameGeometry().size() == m_window->size())
        return;
    moveToCentre(m_window);
    finish();
}

void ScreenCentring::finish()
{
    m_finished = true;
    m_looking.stop();
    m_window->removeEventFilter(this);
    deleteLater();
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        m_looks = 0;
        m_looking.start();
        centreOnceFramed();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::UpdateRequest:
        centreOnceFramed();
        break;
    case QEvent::Hide:
        // Hidden before it was framed: the next showing centres it anew.
        finish();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
