/*
 * Two timers do the work, both fired by the nested event loop that a modal window's exec() runs
 * while the test is blocked in it. The poll looks every 10 ms for the expected window and runs the
 * callback once; the deadline closes what is still modal. The flags they leave are what failure()
 * turns into words afterwards.
 */
#include "support/modalhelper.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

ModalHelper::ModalHelper(Finder window, std::function<void()> inside, int deadlineMs)
    : m_window(std::move(window)), m_inside(std::move(inside))
{
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, &ModalHelper::poll);
    m_poll.start();
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &ModalHelper::giveUp);
    m_deadline.start(deadlineMs);
}

// The QPointer turns null when the window is deleted, so poll() then finds no target instead of a
// dangling pointer. A null window gives an empty Finder, which poll() takes as whichever window is
// modal.
ModalHelper::ModalHelper(QWidget* window, std::function<void()> inside, int deadlineMs)
    : ModalHelper(window ? Finder([target = QPointer<QWidget>(window)] { return target.data(); }) : Finder(),
                  std::move(inside), deadlineMs)
{
}

ModalHelper::ModalHelper(std::function<void()> inside, int deadlineMs)
    : ModalHelper(Finder(), std::move(inside), deadlineMs)
{
}

void ModalHelper::poll()
{
    if (m_ran) {
        // Answered: the deadline only guards the window until it closes.
        if (!m_reached || !m_reached->isVisible()) {
            // Both timers stop, so a window opened later is not closed by this helper.
            m_poll.stop();
            m_deadline.stop();
        }
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    // Without a Finder the target is the modal widget itself, and only its being there and visible
    // counts.
    QWidget* target = m_window ? m_window() : modal;
    if (!target || target != modal || !target->isVisible())
        return;
    m_reached = target;
    // Set before the callback, which may run an event loop of its own: the poll would fire there
    // and call it a second time.
    m_ran = true;
    m_inside();
}

void ModalHelper::giveUp()
{
    m_poll.stop();
    // Close until nothing is modal: a window that ignores close() is rejected,
    // and the window under a closed one may be the one that was never answered.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        m_forced = true;
        // Only the first window closed is named, the topmost at the deadline.
        if (m_forcedName.isEmpty())
            m_forcedName = modal->metaObject()->className() + QStringLiteral(" \"") + modal->windowTitle() + '"';
        modal->close();
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
            dialog->reject();
    }
}

QString ModalHelper::failure() const
{
    if (!m_ran && m_forced)
        return QStringLiteral("the expected window never became modal; closed %1 after %2 ms")
            .arg(m_forcedName).arg(m_deadline.interval());
    if (!m_ran)
        return QStringLiteral("no modal window was shown");
    if (m_forced)
        return QStringLiteral("the window was left open; closed %1 after %2 ms").arg(m_forcedName).arg(m_deadline.interval());
    return QString();
}
