#include "platform/desktop/desktopsession.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The context's texts point into the caller's frame: only the type and text
// are kept.
struct HeldMessage {
    QtMsgType type;
    QString text;
};

std::optional<QList<HeldMessage>> Held;
QtMessageHandler Previous = nullptr;
bool PlatformChosen = false;

constexpr char PlatformVariable[] = "QT_QPA_PLATFORM";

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
        std::_Exit(1);
    }
    Held->append({type, text});
}

} // namespace

namespace {

constexpr char NoBus[] = "disabled:";

// libdbus takes the user's bus from here when none is named.
bool UserBusExists()
{
    const QByteArray runtime = Variable("XDG_RUNTIME_DIR");
    struct stat info {};
    return !runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

void AvoidAutolaunchedSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || UserBusExists())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", NoBus);
}

bool SessionBusNamed()
{
    const QByteArray address = Variable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address != NoBus;
    return UserBusExists();
}

void ProvideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t user = ::geteuid();
    const passwd* entry = ::getpwuid(user);
    const QByteArray name = entry && entry->pw_name && *entry->pw_name ? QByteArray(entry->pw_name) : QByteArray::number(user);
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + name;
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    // The temporary folder is shared: only a real folder of this user's is
    // taken, never a link or a folder someone else put there first, and it is
    // checked and made private through one open handle.
    const int handle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return;
    struct stat info {};
    const bool own = ::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user
        && ((info.st_mode & 07777) == 0700 || ::fchmod(handle, 0700) == 0);
    ::close(handle);
    if (own)
        qputenv("XDG_RUNTIME_DIR", folder);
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
    // Qt would take Wayland first on a Wayland desktop, where its plugin is
    // installed; the order here does not hang on that.
    PlatformChosen = qEnvironmentVariableIsEmpty(PlatformVariable);
    if (PlatformChosen)
        qputenv(PlatformVariable, "xcb;wayland");
}

DisplayOpening::~DisplayOpening()
{
    // Programs started from Korvalo choose for themselves.
    if (PlatformChosen)
        qunsetenv(PlatformVariable);
    qInstallMessageHandler(Previous);
    // That no X server answered is no news once Wayland has.
    const bool fellBack = PlatformChosen && QGuiApplication::platformName() != QLatin1String("xcb");
    for (const HeldMessage& message : *Held) {
        if (fellBack && message.text.startsWith(QLatin1String("could not connect to display")))
            continue;
        qt_message_output(message.type, QMessageLogContext(), message.text);
    }
    Held.reset();
}
