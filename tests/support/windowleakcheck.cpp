/*
 * Finds leaked windows by comparing two snapshots of the application's top-level widgets. start()
 * records those already there; noneLeft() first runs pending deferred deletions, then names each
 * window absent from that record.
 */
#include "support/windowleakcheck.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

namespace {

const char NeedsApplication[] = "WindowLeakCheck needs a QApplication: without one no window can exist, so it would "
                                "check nothing (QTEST_MAIN makes one; a GUI-less test needs no leak check)";

bool WindowsCanExist()
{
    // Null both without an instance and for a QCoreApplication or QGuiApplication.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void WindowLeakCheck::start()
{
    m_before.clear();
    if (!WindowsCanExist())
        QFAIL(NeedsApplication);
    // A QPointer clears itself when its window dies, so a later window at the same address still
    // counts as new.
    for (QWidget* window : QApplication::topLevelWidgets())
        m_before.append(window);
}

bool WindowLeakCheck::noneLeft() const
{
    if (!WindowsCanExist()) {
        // QFAIL's bare return does not fit a bool function, so the caller's QVERIFY does the
        // failing.
        qWarning("%s", NeedsApplication);
        return false;
    }
    // Windows handed to deleteLater() are gone once their deletion runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList names;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (m_before.contains(window))
            continue;
        names.append(QStringLiteral("%1 \"%2\"%3")
                         .arg(window->metaObject()->className(), window->windowTitle(),
                              window->isVisible() ? QStringLiteral(" (shown)") : QString()));
    }
    if (!names.isEmpty())
        qWarning("windows left behind: %s", qPrintable(names.join(QStringLiteral(", "))));
    return names.isEmpty();
}
