/*
 * Sets up the state of a desktop session in a temporary folder and checks what
 * ProvideRuntimeFolder and AvoidAutolaunchedSessionBus make of it. The tests prepare the file
 * system first, then the environment through ScopedVariable, then call the function and read the
 * variables and file modes back. That order matters because the functions under test take no
 * arguments and learn their input from the environment and the disk. Pointing TMPDIR and
 * XDG_RUNTIME_DIR into the temporary folder keeps the real session out of the results.
 */
#include "platform/desktop/desktopsession.h"
#include "support/scopedvariable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The name Qt gives the runtime folder it falls back on.
QString RuntimeName()
{
    // The effective user is asked for because the folder's owner is later compared with geteuid()
    // too. getpwuid() gives null for a user without an entry, and the name is then just
    // "runtime-".
    const passwd* entry = ::getpwuid(::geteuid());
    return QStringLiteral("runtime-") + QString::fromLocal8Bit(entry ? entry->pw_name : "");
}

// Gives the permission bits of what lies at the path itself, or -1 when nothing can be read there.
// lstat() does not follow a link, so a link reports its own mode and not its target's.
int Mode(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

// What the program arranges of the desktop session before Qt starts.
class TestDesktopSession : public QObject {
    Q_OBJECT

private slots:
    void runtimeFolder_data();
    void runtimeFolder();
    void runtimeFolderOfTheSessionKept();
    void sessionBus_data();
    void sessionBus();
};

// "before" names what already lies at the fallback path, and "taken" tells whether XDG_RUNTIME_DIR
// must point there afterwards.
void TestDesktopSession::runtimeFolder_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("taken");
    QTest::newRow("none yet: made private") << "none" << true;
    QTest::newRow("own folder, private") << "private" << true;
    QTest::newRow("own folder, open to all: made private") << "open" << true;
    QTest::newRow("a link to a folder") << "link" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("another user's folder") << "foreign" << false;
}

void TestDesktopSession::runtimeFolder()
{
    QFETCH(QString, before);
    QFETCH(bool, taken);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    // Links in the path are resolved once here, so that TMPDIR and the folder name compared as
    // text later start from the same spelling.
    const QString shared = QDir(temporary.path()).canonicalPath();
    const QString folder = shared + '/' + RuntimeName();
    const QString elsewhere = shared + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkdir(elsewhere));
    // These flags add up to 0705. The mode differs from 0700 on purpose: tightening the
    // permissions through the link in the "link" row would show.
    QVERIFY(QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::ExeOther));
    const QByteArray path = QFile::encodeName(folder);
    if (before == "private" || before == "open" || before == "foreign") {
        QVERIFY(::mkdir(path.constData(), 0700) == 0);
        // mkdir() has its mode cut by the umask, for example 0777 to 0755 under 022, so chmod()
        // sets the exact mode the row needs.
        QVERIFY(::chmod(path.constData(), before == "open" ? 0777 : 0700) == 0);
    } else if (before == "link") {
        QVERIFY(QFile::link(elsewhere, folder));
    } else if (before == "file") {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (before == "foreign") {
        if (::geteuid() != 0)
            QSKIP("a folder of another user's is made only when the tests run as root");
        // The mode stays 0700, so the owner is the one thing that tells this row from the accepted
        // "private" one.
        QVERIFY(::chown(path.constData(), 65534, 65534) == 0);
    }
    // Must be read before the call, as it is the yardstick for the rows where nothing may change.
    const int modeBefore = Mode(folder);

    const ScopedVariable temp("TMPDIR", QFile::encodeName(shared), true);
    // False leaves the variable unset, the case in which a folder has to be provided.
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray(), false);
    ProvideRuntimeFolder();

    if (taken) {
        QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), folder);
        QCOMPARE(Mode(folder), 0700);
        // isDir() follows links and would also accept a link to a folder, hence the second
        // condition.
        QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
        QCOMPARE(QFileInfo(folder).ownerId(), uint(::geteuid()));
    } else {
        QVERIFY(!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
        // What was there is left as it was.
        QCOMPARE(Mode(folder), modeBefore);
        // chmod() follows links, so the target is checked besides the link.
        QCOMPARE(Mode(elsewhere), 0705);
    }
}

// A value the session has set wins: it stays as it is, and no fallback folder appears under
// TMPDIR.
void TestDesktopSession::runtimeFolderOfTheSessionKept()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const ScopedVariable temp("TMPDIR", QFile::encodeName(temporary.path()), true);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", "/run/user/4242", true);
    ProvideRuntimeFolder();
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), QByteArray("/run/user/4242"));
    QVERIFY(QDir(temporary.path()).isEmpty());
}

void TestDesktopSession::sessionBus_data()
{
    // address: DBUS_SESSION_BUS_ADDRESS, "unset" for none; bus: what lies at
    // the runtime folder's "bus".
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("bus");
    QTest::addColumn<bool>("named");
    // qgetenv() gives an empty array for an unset variable, so an empty value here stands for an
    // address that was left unset.
    QTest::addColumn<QByteArray>("afterAvoiding");
    QTest::newRow("an address") << "unix:path=/run/x/bus" << "none" << true << QByteArray("unix:path=/run/x/bus");
    QTest::newRow("the user's bus") << "unset" << "socket" << true << QByteArray();
    QTest::newRow("none: told there is none") << "unset" << "none" << false << QByteArray("disabled:");
    QTest::newRow("a file, not a bus") << "unset" << "file" << false << QByteArray("disabled:");
    // The address is looked at before the socket: "disabled:" still means no bus although a socket
    // lies in the runtime folder.
    QTest::newRow("already told there is none") << "disabled:" << "socket" << false << QByteArray("disabled:");
}

void TestDesktopSession::sessionBus()
{
    QFETCH(QString, address);
    QFETCH(QString, bus);
    QFETCH(bool, named);
    QFETCH(QByteArray, afterAvoiding);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QByteArray busPath = QFile::encodeName(runtime.filePath("bus"));
    int listening = -1;
    if (bus == "socket") {
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where {};
        where.sun_family = AF_UNIX;
        // The strict comparison leaves room for the ending zero, which the zeroed structure
        // supplies because the copy below does not bring one.
        QVERIFY(size_t(busPath.size()) < sizeof(where.sun_path));
        std::copy(busPath.begin(), busPath.end(), where.sun_path);
        // bind() creates the socket file. Nothing listens on it, so the row passes only if a bus
        // is recognised without connecting to it.
        QVERIFY(::bind(listening, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0);
    } else if (bus == "file") {
        QFile file(runtime.filePath("bus"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const ScopedVariable folder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()), true);
    const ScopedVariable named_("DBUS_SESSION_BUS_ADDRESS", address.toUtf8(), address != "unset");
    QCOMPARE(SessionBusNamed(), named);
    AvoidAutolaunchedSessionBus();
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), afterAvoiding);
    // Asked again because avoiding must not change the answer: an address of "disabled:" counts as
    // no bus, just as an unset one without a socket does.
    QCOMPARE(SessionBusNamed(), named);
    if (listening >= 0)
        ::close(listening);
}

QTEST_MAIN(TestDesktopSession)
#include "tst_desktopsession.moc"
