#include "platform/desktop/screencentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// How long after showing the frame is waited for, and how often looked at:
// the window manager may tell it without any event reaching the window.
constexpr int LookEveryMs = 25;
constexpr int Looks = 80;

} // namespace

ScreenCentring::ScreenCentring(QWidget* window, QPoint shift) : QObject(window), m_window(window), m_shift(shift)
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

void ScreenCentring::centre(QWidget* window, QPoint shift)
{
    if (moveToCentre(window, shift))
        return;
    if (auto* centring = window->findChild<ScreenCentring*>(QString(), Qt::FindDirectChildrenOnly))
        centring->m_shift = shift;
    else
        new ScreenCentring(window, shift);
}

bool ScreenCentring::moveToCentre(QWidget* window, QPoint shift)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window->frameGeometry();
    const QPoint centred(screen.x() + (screen.width() - frame.width()) / 2,
                         screen.y() + (screen.height() - frame.height()) / 2);
    // A shift never takes the frame past the screen's right or bottom edge,
    // nor the centred place past its left or top one.
    const int x = std::max(centred.x(), std::min(centred.x() + shift.x(), screen.right() + 1 - frame.width()));
    const int y = std::max(centred.y(), std::min(centred.y() + shift.y(), screen.bottom() + 1 - frame.height()));
    // move() places the frame's top-left corner, framed or not.
    window->move(x, y);
    return frame.size() != window->size();
}

void ScreenCentring::centreOnceFramed()
{
    if (m_finished || m_window->frameGeometry().size() == m_window->size())
        return;
    moveToCentre(m_window, m_shift);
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
