/*
 * Takes the screen saver's name on the session bus and answers its calls itself. Calls go to a log
 * in order, while the set of cookies shows which inhibitions are still out.
 */
#include "support/fakescreensaver.h"

namespace {

const QString Name = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

FakeScreenSaver::FakeScreenSaver()
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-screensaver")))
{
    // The object goes up before the name is taken, so a caller who sees the name finds something
    // to call.
    m_serving = m_connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                                            QDBusConnection::ExportScriptableSlots)
        && m_connection.registerService(Name);
}

FakeScreenSaver::~FakeScreenSaver()
{
    m_connection.unregisterService(Name);
    m_connection.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
}

uint FakeScreenSaver::Inhibit(const QString& application, const QString& /*reason*/)
{
    m_calls.append(QStringLiteral("Inhibit ") + application);
    m_cookies.insert(m_nextCookie);
    // Cookies run 41, 42 and so on.
    return m_nextCookie++;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    // remove() is false for a cookie never handed out and for one already given back.
    m_calls.append(m_cookies.remove(cookie) ? QStringLiteral("UnInhibit") : QStringLiteral("UnInhibit of an unknown cookie"));
}
