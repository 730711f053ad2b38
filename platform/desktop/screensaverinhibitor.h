#pragma once

#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;
class QTimer;

// Keeps the desktop from blanking or locking the screen while held: asks the
// session's org.freedesktop.ScreenSaver service, and on X11 without one
// suspends the X server's screen saver and resets its idle time now and then,
// as mpv does. Where there is neither, holding changes nothing. Nothing here
// waits on the bus, and nothing is printed.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT

public:
    // application, reason: how the desktop may name who holds the screen on.
    ScreenSaverInhibitor(const QString& application, const QString& reason, QObject* parent = nullptr);
    // Lets go of the screen.
    ~ScreenSaverInhibitor() override;

    void hold(bool on);
    bool isHeld() const { return m_wanted; }

private:
    void inhibit();
    void inhibited(QDBusPendingCallWatcher* call);
    void uninhibit(uint cookie);
    void suspendX11(bool suspend);
    void resetX11IdleTime();

    QString m_application;
    QString m_reason;
    bool m_wanted = false;
    // An Inhibit is on its way; its answer decides what happens next.
    bool m_asking = false;
    std::optional<uint> m_cookie;
    bool m_x11Suspended = false;
    QTimer* m_x11Heartbeat;
};
