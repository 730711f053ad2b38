/*
 * Runs an MprisService over a FakePlayer and looks at it through Desktop, which talks to it over
 * the session bus as a separate client. Requests travel from Desktop over the bus to the service
 * and end as entries in the player's list; state travels back as property values and signals.
 * Service and client share one thread, so waiting has to keep the event loop running. Tests change
 * the player's fields directly, and the service announces such changes when update() or seeked()
 * is called.
 */
#include "platform/desktop/mprisservice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusArgument>
#include <QtTest>

#include <memory>

namespace {

// A player whose state the test sets, and which keeps what it was asked.
class FakePlayer : public MediaPlayerControl {
public:
    Status state = Status::Playing;
    // Becomes the last part of the track's object path, so 3 gives ".../track/3". Zero stands for
    // no track at all.
    quint64 number = 3;
    QString title = QStringLiteral("clip.flv");
    QString url = QStringLiteral("file:///v/clip.flv");
    // In seconds, like the position. Zero means the length is not known, which also turns
    // canSeek() off.
    double length = 0;
    double at = 2.5;
    double loudness = 0.75;
    bool playable = true;
    bool nextOne = false;
    bool previousOne = false;
    // One entry for each request, in order and with its argument. Comparing the whole list
    // therefore also catches requests too many.
    QStringList asked;

    Status status() const override { return state; }
    quint64 track() const override { return number; }
    QString trackTitle() const override { return title; }
    QString trackUrl() const override { return url; }
    double trackLength() const override { return length; }
    double position() const override { return at; }
    double volume() const override { return loudness; }
    bool canPlay() const override { return playable; }
    bool canSeek() const override { return playable && length > 0; }
    bool canGoNext() const override { return nextOne; }
    bool canGoPrevious() const override { return previousOne; }
    void play() override { asked.append("play"); }
    void pause() override { asked.append("pause"); }
    void stop() override { asked.append("stop"); }
    // arg() writes a double in its short form, so 6.5 becomes "seek 6.5" and 20.0 becomes "seek
    // 20".
    void seekTo(double seconds) override { asked.append(QStringLiteral("seek %1").arg(seconds)); }
    void setVolume(double volume) override { asked.append(QStringLiteral("volume %1").arg(volume)); }
    void next() override { asked.append("next"); }
    void previous() override { asked.append("previous"); }
    // An empty string means the address was accepted; other text is the reason for refusing, which
    // the caller gets as the error message.
    QString openUri(const QString& uri) override
    {
        asked.append("open " + uri);
        return uri.startsWith("lavfi:") ? QStringLiteral("lavfi addresses are not played") : QString();
    }
    void raise() override { asked.append("raise"); }
    void quit() override { asked.append("quit"); }
};

const QString Name = QStringLiteral("org.mpris.MediaPlayer2.test");
const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString Root = QStringLiteral("org.mpris.MediaPlayer2");
const QString Player = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The first field is the last part of the bus name in Name, so the two have to be changed
// together. The others come back as properties of the root interface.
MprisIdentity TestIdentity()
{
    return {"test", "Test Player", "org.example.Test", {"file", "http"}, {"video/x-flv"}};
}

// A desktop's side: a connection of its own, answered while the test's event
// loop runs.
class Desktop : public QObject {
    Q_OBJECT

public:
    Desktop() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop")))
    {
        // QtDBus connects a bus signal only to a slot named by its signature.
        m_bus.connect(QString(), Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QDBusMessage)));
        // The empty service name takes the signal from whichever sender emits it; path, interface
        // and signal name do the narrowing.
        m_bus.connect(QString(), Path, Player, QStringLiteral("Seeked"), this, SLOT(seeked(QDBusMessage)));
    }
    // Connections are kept by name, so without this the next Desktop would be handed the old
    // connection again.
    ~Desktop() override { QDBusConnection::disconnectFromBus(QStringLiteral("desktop")); }

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(Name, Path, interface, method);
        message.setArguments(arguments);
        // BlockWithGui keeps an event loop running while it waits. The service lives in this same
        // thread, so a plain blocking call would keep it from answering until the 5000 ms were
        // over.
        return m_bus.call(message, QDBus::BlockWithGui, 5000);
    }
    QVariant property(const QString& interface, const QString& name)
    {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {interface, name});
        // Get returns its value wrapped in a D-Bus variant, which is taken off here. An answer
        // without arguments gives an invalid QVariant, which equals none of the expected values.
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
    }
    // Asks the bus itself and not the service, so it also works once the service is gone. A
    // missing answer counts as not owned.
    bool owns(const QString& name)
    {
        const QDBusMessage reply = m_bus.call(QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner") << name,
            QDBus::BlockWithGui, 5000);
        return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    }

    // The names of the properties each PropertiesChanged named, in order.
    QList<QStringList> changes;
    // Positions in microseconds, as the Seeked signals carried them.
    QList<qlonglong> seeks;

public slots:
    void propertiesChanged(const QDBusMessage& message)
    {
        QVariantMap changed;
        // The arguments are the interface, the map of changed properties and the list of
        // invalidated ones. The nested map arrives still packed as a QDBusArgument and has to be
        // streamed out.
        message.arguments().at(1).value<QDBusArgument>() >> changed;
        QStringList names = changed.keys();
        // Sorted names make the comparison independent of the order sent; expected lists must be
        // written in sorted order too.
        names.sort();
        changes.append(names);
    }
    void seeked(const QDBusMessage& message) { seeks.append(message.arguments().first().toLongLong()); }

private:
    QDBusConnection m_bus;
};

} // namespace

// The player on the session bus as MPRIS2 describes one, seen from the
// desktop's side of a private bus (the test runs under dbus-run-session).
class TestMprisService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void takesItsName();
    void root_data();
    void root();
    void playerProperties_data();
    void playerProperties();
    void metadata();
    void methods_data();
    void methods();
    void refusedUriIsAnError();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void changesAnnounced();
    void seekedAnnounced();
    void goneWithItsName();
    void goneBeforeItsNameCame();

private:
    void serve();

    // The service reads this object whenever it is asked, so it must outlive m_service. Being
    // declared first, it is destroyed last.
    FakePlayer m_player;
    std::unique_ptr<MprisService> m_service;
    std::unique_ptr<Desktop> m_desktop;
};

// The player is reset first, so no requests or values are left from the test before. Desktop
// listens before the service exists and so cannot miss an early signal.
void TestMprisService::init()
{
    m_player = FakePlayer();
    m_desktop = std::make_unique<Desktop>();
    serve();
}

void TestMprisService::serve()
{
    m_service = std::make_unique<MprisService>(m_player, TestIdentity());
    // The name is granted by the bus in a later event, so the tests start only once the service
    // reports it.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->busName(), Name, 5000);
}

void TestMprisService::cleanup()
{
    // The service goes while the player it refers to and the client are still there. Desktop must
    // be gone before init() makes the next one, as both use the same connection name.
    m_service.reset();
    m_desktop.reset();
}

void TestMprisService::takesItsName()
{
    QVERIFY(m_desktop->owns(Name));
}

void TestMprisService::root_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("Identity") << "Identity" << QVariant("Test Player");
    QTest::newRow("DesktopEntry") << "DesktopEntry" << QVariant("org.example.Test");
    QTest::newRow("CanQuit") << "CanQuit" << QVariant(true);
    QTest::newRow("CanRaise") << "CanRaise" << QVariant(true);
    QTest::newRow("HasTrackList") << "HasTrackList" << QVariant(false);
    QTest::newRow("SupportedUriSchemes") << "SupportedUriSchemes" << QVariant(QStringList{"file", "http"});
    QTest::newRow("SupportedMimeTypes") << "SupportedMimeTypes" << QVariant(QStringList{"video/x-flv"});
}

void TestMprisService::root()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QCOMPARE(m_desktop->property(Root, property), value);
}

void TestMprisService::playerProperties_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("PlaybackStatus") << "PlaybackStatus" << QVariant("Playing");
    // D-Bus carries the position as a 64-bit count of microseconds: 2.5 s times 1000000 is
    // 2500000.
    QTest::newRow("Position in microseconds") << "Position" << QVariant(qlonglong(2500000));
    QTest::newRow("Volume") << "Volume" << QVariant(0.75);
    QTest::newRow("Rate") << "Rate" << QVariant(1.0);
    QTest::newRow("CanPlay") << "CanPlay" << QVariant(true);
    QTest::newRow("CanPause") << "CanPause" << QVariant(true);
    // The player starts with a length of 0, so canSeek() is false although it can play.
    QTest::newRow("CanSeek: no length yet") << "CanSeek" << QVariant(false);
    QTest::newRow("CanControl") << "CanControl" << QVariant(true);
    QTest::newRow("CanGoNext") << "CanGoNext" << QVariant(false);
    QTest::newRow("CanGoPrevious") << "CanGoPrevious" << QVariant(false);
}

void TestMprisService::playerProperties()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QCOMPARE(m_desktop->property(Player, property), value);
}

void TestMprisService::metadata()
{
    auto read = [this] {
        // The map comes as a QDBusArgument inside the variant; qdbus_cast unpacks it into a
        // QVariantMap.
        return qdbus_cast<QVariantMap>(m_desktop->property(Player, "Metadata").value<QDBusArgument>());
    };
    QVariantMap shown = read();
    QCOMPARE(shown.value("mpris:trackid").value<QDBusObjectPath>().path(), QStringLiteral("/io/github/korvalo/track/3"));
    QCOMPARE(shown.value("xesam:title"), QVariant("clip.flv"));
    QCOMPARE(shown.value("xesam:url"), QVariant("file:///v/clip.flv"));
    // An unknown length is left out of the map and not sent as 0, which a client could take for a
    // real length.
    QVERIFY2(!shown.contains("mpris:length"), "a length before it is known");
    m_player.length = 12.25;
    shown = read();
    QCOMPARE(shown.value("mpris:length"), QVariant(qlonglong(12250000)));
    // Without a track the path becomes the fixed NoTrack one and the title is dropped, although
    // the player's title field still holds "clip.flv".
    m_player.number = 0;
    shown = read();
    QCOMPARE(shown.value("mpris:trackid").value<QDBusObjectPath>().path(),
             QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QVERIFY(!shown.contains("xesam:title"));
}

// The rows share the player's starting state: playing track 3 at 2.5 s, with no next or previous
// one. Only the length varies, and "asked" is the complete list of requests expected.
void TestMprisService::methods_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<double>("length");
    QTest::addColumn<QStringList>("asked");
    const QString root = Root;
    const QString player = Player;
    const QVariant track = QVariant::fromValue(QDBusObjectPath("/io/github/korvalo/track/3"));
    const QVariant otherTrack = QVariant::fromValue(QDBusObjectPath("/io/github/korvalo/track/2"));
    QTest::newRow("Raise") << root << "Raise" << QVariantList{} << 0.0 << QStringList{"raise"};
    QTest::newRow("Quit") << root << "Quit" << QVariantList{} << 0.0 << QStringList{"quit"};
    QTest::newRow("Play") << player << "Play" << QVariantList{} << 0.0 << QStringList{"play"};
    QTest::newRow("Pause") << player << "Pause" << QVariantList{} << 0.0 << QStringList{"pause"};
    QTest::newRow("PlayPause while playing") << player << "PlayPause" << QVariantList{} << 0.0 << QStringList{"pause"};
    QTest::newRow("Stop") << player << "Stop" << QVariantList{} << 0.0 << QStringList{"stop"};
    // Seek is relative: 2.5 s plus 4 s makes 6.5 s.
    QTest::newRow("Seek on") << player << "Seek" << QVariantList{qlonglong(4000000)} << 30.0
                             << QStringList{"seek 6.5"};
    // 2.5 s minus 9 s would be -6.5 s, which is raised to 0.
    QTest::newRow("Seek back before the start: the start") << player << "Seek" << QVariantList{qlonglong(-9000000)}
                                                           << 30.0 << QStringList{"seek 0"};
    // 2.5 s plus 40 s makes 42.5 s, past the length of 30 s. The player has no next one either, so
    // nothing is asked of it.
    QTest::newRow("Seek past the end: nothing") << player << "Seek" << QVariantList{qlonglong(40000000)} << 30.0
                                                << QStringList{};
    QTest::newRow("Seek without a length: nothing") << player << "Seek" << QVariantList{qlonglong(1000000)} << 0.0
                                                    << QStringList{};
    QTest::newRow("SetPosition") << player << "SetPosition" << QVariantList{track, qlonglong(20000000)} << 30.0
                                 << QStringList{"seek 20"};
    // The path names track 2 while track 3 is playing, as when a client's request arrives after
    // the track has changed.
    QTest::newRow("SetPosition of another track: nothing")
        << player << "SetPosition" << QVariantList{otherTrack, qlonglong(20000000)} << 30.0 << QStringList{};
    QTest::newRow("SetPosition past the end: nothing")
        << player << "SetPosition" << QVariantList{track, qlonglong(31000000)} << 30.0 << QStringList{};
    // One microsecond before the start is enough to be ignored. Unlike Seek, SetPosition does not
    // move such a position to 0.
    QTest::newRow("SetPosition before the start: nothing")
        << player << "SetPosition" << QVariantList{track, qlonglong(-1)} << 30.0 << QStringList{};
    QTest::newRow("OpenUri") << player << "OpenUri" << QVariantList{"http://h/a b.flv"} << 0.0
                             << QStringList{"open http://h/a b.flv"};
}

void TestMprisService::methods()
{
    QFETCH(QString, interface);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(double, length);
    QFETCH(QStringList, asked);
    m_player.length = length;
    const QDBusMessage reply = m_desktop->call(interface, method, arguments);
    // Requests that lead to nothing are answered normally as well, not with an error.
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // Some are carried out once the answer has gone.
    QTRY_COMPARE_WITH_TIMEOUT(m_player.asked, asked, 5000);
    // Where nothing is expected, the wait above succeeds at once. Handling the pending events and
    // comparing again catches a request that comes late.
    QCoreApplication::processEvents();
    QCOMPARE(m_player.asked, asked);
}

void TestMprisService::refusedUriIsAnError()
{
    const QDBusMessage reply = m_desktop->call(Player, "OpenUri", {"lavfi://testsrc"});
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
    QCOMPARE(reply.errorMessage(), QStringLiteral("lavfi addresses are not played"));
    // The address did reach the player: the refusal is the player's own, and the service only
    // turns its text into a D-Bus error.
    QCOMPARE(m_player.asked, QStringList{"open lavfi://testsrc"});
}

void TestMprisService::nextAndPrevious_data()
{
    QTest::addColumn<bool>("nextOne");
    QTest::addColumn<bool>("previousOne");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("Next") << true << false << "Next" << QStringList{"next"};
    QTest::newRow("Previous") << true << true << "Previous" << QStringList{"previous"};
    QTest::newRow("Next at the last: nothing") << false << true << "Next" << QStringList{};
    QTest::newRow("Previous at the first: nothing") << true << false << "Previous" << QStringList{};
}

void TestMprisService::nextAndPrevious()
{
    QFETCH(bool, nextOne);
    QFETCH(bool, previousOne);
    QFETCH(QString, method);
    QFETCH(QStringList, asked);
    m_player.nextOne = nextOne;
    m_player.previousOne = previousOne;
    QCOMPARE(m_desktop->property(Player, "CanGoNext"), QVariant(nextOne));
    QCOMPARE(m_desktop->property(Player, "CanGoPrevious"), QVariant(previousOne));
    QCOMPARE(m_desktop->call(Player, method).type(), QDBusMessage::ReplyMessage);
    // Compared without waiting, so the player must have been asked by the time the reply arrives.
    QCOMPARE(m_player.asked, asked);
}

void TestMprisService::changesAnnounced()
{
    // Nothing has changed since the service started, so this update must stay silent; the expected
    // list begins with the change after it.
    m_service->update();
    m_player.state = MediaPlayerControl::Status::Paused;
    m_service->update();
    m_player.length = 30;
    // The length going from 0 to 30 alters both CanSeek and Metadata. The new position is not
    // announced with them.
    m_player.at = 7;
    m_service->update();
    // Only the position moves here, which gives no signal, as playing on would otherwise send one
    // at each update.
    m_player.at = 8;
    m_service->update();
    m_player.loudness = 0.5;
    m_service->update();
    m_player.nextOne = true;
    m_service->update();
    m_player.nextOne = false;
    // Two changes before a single update() must arrive together in one signal.
    m_player.previousOne = true;
    m_service->update();
    const QList<QStringList> expected = {{"PlaybackStatus"}, {"CanSeek", "Metadata"}, {"Volume"}, {"CanGoNext"},
                                         {"CanGoNext", "CanGoPrevious"}};
    // Seven updates give five signals. They arrive through the event loop, so the list is waited
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->changes, expected, 5000);
    QCOMPARE(m_desktop->property(Player, "PlaybackStatus"), QVariant("Paused"));
}

void TestMprisService::seekedAnnounced()
{
    m_player.at = 20.5;
    // The call takes no position; the service reads it from the player, and 20.5 s is sent as
    // 20500000.
    m_service->seeked();
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->seeks, QList<qlonglong>{20500000}, 5000);
}

void TestMprisService::goneWithItsName()
{
    m_service.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!m_desktop->owns(Name), 5000);
}

void TestMprisService::goneBeforeItsNameCame()
{
    m_service.reset();
    // The name must be free before the next service is made, or the last check could see the old
    // owner.
    QTRY_VERIFY_WITH_TIMEOUT(!m_desktop->owns(Name), 5000);
    m_service = std::make_unique<MprisService>(m_player, TestIdentity());
    // No event loop runs between making and destroying the service, so it goes before it can learn
    // that it was given the name.
    m_service.reset();
    // The bus has handled the service's calls once it answers one made after them.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
    // Checked without a retry: waiting for the name to vanish would also accept one released late.
    QVERIFY(!m_desktop->owns(Name));
}

QTEST_MAIN(TestMprisService)
#include "tst_mprisservice.moc"
