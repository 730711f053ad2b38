#include "platform/desktop/screensaverinhibitor.h"

#include "platform/desktop/desktopsession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QTimer>

// After Qt's headers: Xlib's macros would break them.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");

// mpv's interval: well below any idle time a desktop offers.
constexpr int HeartbeatMs = 10000;

Display* X11Display()
{
    if (!qGuiApp)
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Suspending needs version 1.1 of the extension.
bool CanSuspend(Display* display)
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    return XScreenSaverQueryExtension(display, &event, &error) && XScreenSaverQueryVersion(display, &major, &minor)
        && (major > 1 || (major == 1 && minor >= 1));
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QString& application, const QString& reason, QObject* parent)
    : QObject(parent), m_application(application), m_reason(reason), m_x11Heartbeat(new QTimer(this))
{
    m_x11Heartbeat->setInterval(HeartbeatMs);
    connect(m_x11Heartbeat, &QTimer::timeout, this, &ScreenSaverInhibitor::resetX11IdleTime);
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    hold(false);
}

void ScreenSaverInhibitor::hold(bool on)
{
    if (on == m_wanted)
        return;
    m_wanted = on;
    if (on) {
        // An answer still coming is taken as this hold's.
        if (!m_asking)
            inhibit();
        return;
    }
    if (m_cookie) {
        uninhibit(*m_cookie);
        m_cookie.reset();
    }
    suspendX11(false);
}

void ScreenSaverInhibitor::inhibit()
{
    // Asking Qt for a bus where none is named would start one.
    if (!SessionBusNamed()) {
        suspendX11(true);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Inhibit"));
    call << m_application << m_reason;
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &ScreenSaverInhibitor::inhibited);
}

void ScreenSaverInhibitor::inhibited(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    m_asking = false;
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        // No such service on this desktop, or the bus has gone.
        if (m_wanted)
            suspendX11(true);
        return;
    }
    if (m_wanted)
        m_cookie = reply.value();
    else
        uninhibit(reply.value());
}

void ScreenSaverInhibitor::uninhibit(uint cookie)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("UnInhibit"));
    call << cookie;
    // No answer is awaited: the message is written out at once, also when the
    // program ends right after.
    QDBusConnection::sessionBus().send(call);
}

void ScreenSaverInhibitor::suspendX11(bool suspend)
{
    if (suspend == m_x11Suspended)
        return;
    Display* display = X11Display();
    if (!display)
        return;
    m_x11Suspended = suspend;
    if (CanSuspend(display))
        XScreenSaverSuspend(display, suspend ? True : False);
    // Screen savers that ignore the suspension still see the idle time reset.
    if (suspend) {
        XResetScreenSaver(display);
        m_x11Heartbeat->start();
    } else {
        m_x11Heartbeat->stop();
    }
    XFlush(display);
}

void ScreenSaverInhibitor::resetX11IdleTime()
{
    if (Display* display = X11Display()) {
        XResetScreenSaver(display);
        XFlush(display);
    }
}
