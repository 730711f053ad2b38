/*
 * Numbers the running copies by lock files: a copy takes the first file it can lock, and keeps the
 * lock as long as its slot object lives. ProgramNumber does this once per process for the current
 * display.
 */
#include "platform/desktop/instanceslot.h"

#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

InstanceSlot::InstanceSlot(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    for (int number = 0; number < MostSlots; ++number) {
        auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("%1-%2.lock").arg(name).arg(number)));
        // Only a copy that still runs holds its number, however long it runs.
        lock->setStaleLockTime(0);
        // Doesn't wait: a number in use just leads to the next, up to 15.
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            m_number = number;
            return;
        }
    }
}

InstanceSlot::~InstanceSlot() = default;

int InstanceSlot::ProgramNumber()
{
    // Worked out once, so the first call must come after the QGuiApplication exists, when the
    // platform name is known.
    static const int number = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland"))
            return 0;
        const QString display = platform == QLatin1String("xcb") ? qEnvironmentVariable("DISPLAY")
                                                                  : qEnvironmentVariable("WAYLAND_DISPLAY");
        // The display's name made safe as part of a file name.
        QString name = QStringLiteral("korvalo-%1-%2").arg(platform, display);
        // Display ":0" under xcb gives "korvalo-xcb-_0", and the first lock file is
        // "korvalo-xcb-_0-0.lock".
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
        // Static, so the lock is held until the program ends.
        static InstanceSlot slot(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), name);
        return std::max(slot.number(), 0);
    }();
    return number;
}
