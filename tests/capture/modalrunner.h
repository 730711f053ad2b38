#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Calls inside from the event loop once isUp() names the active modal window.
// A window that is never reached is given up after 10 s and reported through
// timedOut, so a failing test cannot hang in a nested exec().
class ModalRunner : public QObject {
public:
    ModalRunner(std::function<QWidget*()> window, std::function<void()> inside)
        : m_window(std::move(window)), m_inside(std::move(inside))
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget* target = m_window();
            if (!target || QApplication::activeModalWidget() != target || !target->isVisible())
                return;
            m_poll.stop();
            ran = true;
            m_inside();
        });
        m_poll.start();
        QTimer::singleShot(10000, this, [this] {
            if (ran)
                return;
            m_poll.stop();
            timedOut = true;
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
    }

    bool ran = false;
    bool timedOut = false;

private:
    std::function<QWidget*()> m_window;
    std::function<void()> m_inside;
    QTimer m_poll;
};
