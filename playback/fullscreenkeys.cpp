#include "playback/fullscreenkeys.h"

#include <QKeyEvent>

FullScreenKeys::FullScreenKeys(QObject* parent) : QObject(parent)
{
    m_clock.start();
    m_pendingClose.setSingleShot(true);
    m_pendingClose.setInterval(RepeatGraceMs);
    connect(&m_pendingClose, &QTimer::timeout, this, &FullScreenKeys::closeRequested);
}

void FullScreenKeys::reset()
{
    m_down.clear();
    m_releasedAt.clear();
    m_pendingClose.stop();
}

int FullScreenKeys::keyOf(const QKeyEvent& event)
{
    // The physical key where known: Shift changes key() between press and release.
    return event.nativeScanCode() != 0 ? int(event.nativeScanCode()) : event.key();
}

bool FullScreenKeys::handle(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return false;
    if (event.type() == QEvent::KeyPress)
        return pressed(keyOf(event));
    if (event.type() != QEvent::KeyRelease)
        return false;
    // A system key-up: Alt itself, or a key released while Alt is held.
    if (event.key() == Qt::Key_Alt || (event.modifiers() & Qt::AltModifier))
        return false;
    return released(keyOf(event));
}

bool FullScreenKeys::awaitingRepeat() const
{
    if (m_pendingClose.isActive())
        return true;
    for (const qint64 releasedAt : m_releasedAt) {
        if (m_clock.elapsed() - releasedAt <= RepeatGraceMs)
            return true;
    }
    return false;
}

bool FullScreenKeys::pressed(int key)
{
    const auto last = m_releasedAt.constFind(key);
    const bool repeat = last != m_releasedAt.cend() && m_clock.elapsed() - *last <= RepeatGraceMs;
    if (!repeat) {
        m_down.insert(key);
        return false;
    }
    // The release before it was a held key repeating: the key is still down,
    // as pressed before or while the window showed.
    if (m_pendingClose.isActive() && m_pendingKey == key) {
        m_pendingClose.stop();
        m_down.insert(key);
    }
    return false;
}

bool FullScreenKeys::released(int key)
{
    m_releasedAt.insert(key, m_clock.elapsed());
    if (!m_down.remove(key))
        return false;
    m_pendingKey = key;
    m_pendingClose.start();
    return true;
}
