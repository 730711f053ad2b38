#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QStringList>

// The desktop's org.freedesktop.ScreenSaver on the test's own session bus,
// through a connection of its own, so calls reach it over the bus as a real
// desktop's would. Keeps every call in order: "Inhibit <application>",
// "UnInhibit", or "UnInhibit of an unknown cookie".
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    FakeScreenSaver();
    ~FakeScreenSaver() override;

    // The name was taken on the bus.
    bool isServing() const { return m_serving; }
    const QStringList& calls() const { return m_calls; }
    // Cookies handed out and not given back.
    int held() const { return int(m_cookies.size()); }

public slots:
    Q_SCRIPTABLE uint Inhibit(const QString& application, const QString& reason);
    Q_SCRIPTABLE void UnInhibit(uint cookie);

private:
    QDBusConnection m_connection;
    bool m_serving = false;
    QStringList m_calls;
    QSet<uint> m_cookies;
    uint m_nextCookie = 41;
};
