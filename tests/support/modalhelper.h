#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// Answers a modal window from inside its exec(), as a test cannot once exec()
// has it. Once the expected window (or, when none is named, any window) is the
// active modal widget and visible, inside() runs. Whatever happens, a window
// still modal at the deadline is closed, so a regression fails with failure()
// instead of hanging until CTest gives up. Construct it before the call that
// opens the window and check failure() after that call returns.
class ModalHelper : public QObject {
public:
    using Finder = std::function<QWidget*()>;

    static constexpr int DeadlineMs = 10000;

    // The window looked for on each poll (it may not exist yet).
    ModalHelper(Finder window, std::function<void()> inside, int deadlineMs = DeadlineMs);
    // A known window; nullptr means whichever window becomes modal.
    ModalHelper(QWidget* window, std::function<void()> inside, int deadlineMs = DeadlineMs);
    // Whichever window becomes modal.
    explicit ModalHelper(std::function<void()> inside, int deadlineMs = DeadlineMs);

    bool ran() const { return m_ran; }
    // Empty when inside() ran and the window closed before the deadline;
    // otherwise what went wrong, for QVERIFY2.
    QString failure() const;

private:
    void poll();
    void giveUp();

    Finder m_window;
    std::function<void()> m_inside;
    QTimer m_poll;
    QTimer m_deadline;
    QPointer<QWidget> m_reached;
    bool m_ran = false;
    bool m_forced = false;
    QString m_forcedName;
};
