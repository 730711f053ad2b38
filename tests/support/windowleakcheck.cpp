#include "support/windowleakcheck.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

void WindowLeakCheck::start()
{
    m_before.clear();
    for (QWidget* window : QApplication::topLevelWidgets())
        m_before.append(window);
}

bool WindowLeakCheck::noneLeft() const
{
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
