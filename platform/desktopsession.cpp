/*
 * Prepares the process's surroundings for Qt: which session bus is found, where QSettings looks,
 * and what is printed while the display opens. A DisplayOpening holds Qt's messages back for as
 * long as it lives and passes them on when destroyed. It works through globals, so only one may
 * exist at a time.
 */
#include "platform/desktopsession.h"

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace {

// The context's texts point into the caller's frame: only the type and text
// are kept.
struct HeldMessage {
    QtMsgType type;
    QString text;
};

// Has a value only while a DisplayOpening lives; HoldMessage relies on that.
std::optional<QList<HeldMessage>> Held;
QtMessageHandler Previous = nullptr;

QByteArray Variable(const char* name)
{
    return qEnvironmentVariable(name).toLocal8Bit();
}

void DescribeMissingDisplay()
{
    const QByteArray x11 = Variable("DISPLAY");
    const QByteArray wayland = Variable("WAYLAND_DISPLAY");
    if (x11.isEmpty() && wayland.isEmpty())
        std::fprintf(stderr, "korvalo: no display to show its windows on (DISPLAY is not set)\n");
    else
        std::fprintf(stderr, "korvalo: cannot open the display %s\n", (x11.isEmpty() ? wayland : x11).constData());
}

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        DescribeMissingDisplay();
        std::fflush(stderr);
        // Ends here because Qt would abort after a fatal message. No destructors run, so the held
        // messages are never printed.
        std::_Exit(1);
    }
    Held->append({type, text});
}

} // namespace

void AvoidAutolaunchedSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // libdbus takes the user's bus from here when there is one.
    const QByteArray runtime = Variable("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

void KeepNoQtSettings()
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

DisplayOpening::DisplayOpening()
{
    Held.emplace();
    Previous = qInstallMessageHandler(HoldMessage);
}

DisplayOpening::~DisplayOpening()
{
    // The earlier handler comes back first: with HoldMessage still installed, each message passed
    // on would be appended to the list being walked.
    qInstallMessageHandler(Previous);
    for (const HeldMessage& message : *Held)
        qt_message_output(message.type, QMessageLogContext(), message.text);
    Held.reset();
}
