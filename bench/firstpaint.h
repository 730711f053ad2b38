#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

// The time from a command to the first paint of one widget of the window it
// shows; once painted, end closes that window, so a modal one returns.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& painted, std::function<void()> end) : m_painted(painted), m_end(std::move(end)) {}

    // Milliseconds from command to the first paint; -1 when nothing painted.
    double time(const std::function<void()>& command)
    {
        m_ms = -1;
        m_painted.installEventFilter(this);
        m_clock.start();
        command();
        m_painted.removeEventFilter(this);
        return m_ms;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_ms < 0) {
            m_ms = double(m_clock.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, &m_painted, m_end);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& m_painted;
    std::function<void()> m_end;
    QElapsedTimer m_clock;
    double m_ms = -1;
};
