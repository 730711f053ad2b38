#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The longest the event loop of the thread it is made on went without
// turning, in milliseconds, while it lives.
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_since.restart() - 10); });
        m_since.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};
