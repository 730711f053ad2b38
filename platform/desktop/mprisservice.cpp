/*
 * Puts a media player on the session bus as MPRIS2 describes one. Two adaptors, children of
 * MprisService, turn property reads and method calls from the bus into calls on
 * MediaPlayerControl, while the service itself claims the bus name and sends the change signals.
 * The constructor exports the object first and then asks for a name, whose answer arrives later
 * through the event loop. The program has to call update() and seeked() itself, as nothing here
 * watches the player. When registration did not happen, both of them and the destructor do
 * nothing.
 */
#include "platform/desktop/mprisservice.h"

#include "platform/desktop/desktopsession.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The path MPRIS reserves for "no current track"; trackPath() gives it for track number 0.
const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// RequestName's flag and answer.
constexpr uint DoNotQueue = 4;
constexpr uint PrimaryOwner = 1;

// MPRIS counts time in whole microseconds, the player in seconds: 1.5 becomes 1500000. Rounding
// keeps a product just below a whole number from losing a microsecond.
qlonglong Microseconds(double seconds)
{
    return std::llround(seconds * 1e6);
}

QString StatusName(MediaPlayerControl::Status status)
{
    // Without a default label the compiler can warn about a status added later; until it is
    // handled, such a status reads as "Stopped".
    switch (status) {
    case MediaPlayerControl::Status::Playing:
        return QStringLiteral("Playing");
    case MediaPlayerControl::Status::Paused:
        return QStringLiteral("Paused");
    case MediaPlayerControl::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

} // namespace

// org.mpris.MediaPlayer2: the application.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ uriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ mimeTypes)

public:
    // The service is the parent, so Qt finds the adaptor when the service is registered and
    // deletes it along with the service.
    explicit MprisRootAdaptor(MprisService& service) : QDBusAbstractAdaptor(&service), m_service(service) {}

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return m_service.identity().identity; }
    QString desktopEntry() const { return m_service.identity().desktopEntry; }
    QStringList uriSchemes() const { return m_service.identity().uriSchemes; }
    QStringList mimeTypes() const { return m_service.identity().mimeTypes; }

public slots:
    // Queued: the caller has its answer before windows close.
    void Raise() { QMetaObject::invokeMethod(&m_service, [this] { m_service.player().raise(); }, Qt::QueuedConnection); }
    // With the service as the context object, a call still queued when the service is destroyed is
    // dropped instead of run.
    void Quit() { QMetaObject::invokeMethod(&m_service, [this] { m_service.player().quit(); }, Qt::QueuedConnection); }

private:
    MprisService& m_service;
};

// org.mpris.MediaPlayer2.Player: the movie.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ yes)

public:
    explicit MprisPlayerAdaptor(MprisService& service) : QDBusAbstractAdaptor(&service), m_service(service) {}

    QString playbackStatus() const { return StatusName(player().status()); }
    // Also read for MinimumRate and MaximumRate: with both at 1, a client can tell that the speed
    // is fixed.
    double rate() const { return 1; }
    // Korvalo plays at one speed only.
    void setRate(double) {}
    // Taken from the map update() compares, so a client that reads the property and one that
    // listens for changes see the same metadata.
    QVariantMap metadata() const { return m_service.playerProperties().value("Metadata").toMap(); }
    double volume() const { return player().volume(); }
    // A volume outside the range is brought to its nearest end: 1.4 sets 1.0, and -0.2 sets 0.0.
    void setVolume(double volume) { player().setVolume(std::clamp(volume, 0.0, 1.0)); }
    qlonglong position() const { return Microseconds(player().position()); }
    bool canGoNext() const { return player().canGoNext(); }
    bool canGoPrevious() const { return player().canGoPrevious(); }
    bool yes() const { return true; }
    bool canPlay() const { return player().canPlay(); }
    bool canSeek() const { return player().canSeek(); }

public slots:
    void Next()
    {
        if (player().canGoNext())
            player().next();
    }
    void Previous()
    {
        if (player().canGoPrevious())
            player().previous();
    }
    void Play() { player().play(); }
    void Pause() { player().pause(); }
    void PlayPause()
    {
        // Paused and stopped both lead to play().
        if (player().status() == MediaPlayerControl::Status::Playing)
            player().pause();
        else
            player().play();
    }
    // Queued like Raise and Quit, so the reply does not wait for the player to stop.
    void Stop() { QMetaObject::invokeMethod(&m_service, [this] { player().stop(); }, Qt::QueuedConnection); }
    void Seek(qlonglong offset)
    {
        // The offset is relative, in microseconds, and may be negative. At 5 s an offset of
        // -8000000 gives -3 s, which is raised to 0. At 50 s of a 60 s track, 20000000 gives 70 s,
        // and the call is ignored.
        if (!player().canSeek())
            return;
        const double target = std::max(0.0, player().position() + offset / 1e6);
        // Past the end is the next track's, and there is none.
        if (target <= player().trackLength())
            player().seekTo(target);
    }
    void SetPosition(const QDBusObjectPath& track, qlonglong position)
    {
        // The caller names the track it means. A request made for one track that arrives after
        // another has begun is dropped, so it cannot move the new one.
        if (!player().canSeek() || track.path() != m_service.trackPath())
            return;
        // Unlike Seek, a negative position is ignored, not raised to 0.
        if (position >= 0 && position <= Microseconds(player().trackLength()))
            player().seekTo(position / 1e6);
    }
    // QtDBus fills in the trailing QDBusMessage itself; callers on the bus pass only the address.
    // The player answers with an empty text when it accepts the address, and QtDBus then sends the
    // usual empty reply.
    void OpenUri(const QString& uri, const QDBusMessage& call)
    {
        const QString refusal = player().openUri(uri);
        if (refusal.isEmpty())
            return;
        // An address it does not play is an error the caller sees.
        call.setDelayedReply(true);
        // Marking the reply as delayed keeps QtDBus from sending its own, so this error is the one
        // answer to the call.
        QDBusConnection::sessionBus().send(call.createErrorReply(QDBusError::NotSupported, refusal));
    }

signals:
    // Declared so that the interface's description lists it; MprisService::seeked() builds and
    // sends the message itself.
    void Seeked(qlonglong position);

private:
    MediaPlayerControl& player() const { return m_service.player(); }

    MprisService& m_service;
};

MprisService::MprisService(MediaPlayerControl& player, const MprisIdentity& identity, QObject* parent)
    : QObject(parent), m_player(player), m_identity(identity)
{
    // Asking Qt for a bus where none is named would start one.
    if (!SessionBusNamed())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Both adaptors exist before the object is registered, so its interfaces are there from the
    // first call on.
    new MprisRootAdaptor(*this);
    new MprisPlayerAdaptor(*this);
    m_registered = bus.registerObject(ObjectPath, this);
    if (!m_registered)
        return;
    // The starting state counts as announced, so the first update() sends only what has changed
    // since. The name is asked for last: whoever sees it appear finds the object already in place.
    m_announced = playerProperties();
    requestName(false);
}

MprisService::~MprisService()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(ObjectPath);
    // Also a name whose answer has not come yet: the bus would give it to no
    // one. Releasing a name held by another does nothing. Sent without
    // waiting for an answer.
    for (const QString& name : std::as_const(m_askedNames)) {
        QDBusMessage release = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << name;
        bus.send(release);
    }
}

// Asks for the plain name first, and for the one with the process id if that is taken. With the
// name "player" and process 4321, the second try ends in "player.instance4321".
void MprisService::requestName(bool instance)
{
    QString name = QStringLiteral("org.mpris.MediaPlayer2.") + m_identity.name;
    if (instance)
        name += QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // The flag has to be a uint, since QtDBus takes the argument's type on the bus from the C++
    // type. Without the flag the bus would queue this copy for the plain name and hand it over
    // later, unnoticed here.
    request << name << DoNotQueue;
    // Noted before the answer comes, so the destructor can release a name that is still being
    // decided.
    m_askedNames.append(name);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, instance, name] {
                // Deletion waits for the event loop, so the watcher can still be read on the next
                // line.
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                // Only the first refusal leads to another request, so there are at most two. A bus
                // error ends the attempts and leaves m_busName empty.
                if (!reply.isError() && reply.value() == PrimaryOwner)
                    m_busName = name;
                else if (!instance && !reply.isError())
                    requestName(true);
            });
}

QString MprisService::trackPath() const
{
    const quint64 track = m_player.track();
    // Digits alone keep the path valid as a D-Bus object path; track 7 gives one ending in
    // "/track/7".
    return track ? QStringLiteral("/io/github/korvalo/track/") + QString::number(track) : NoTrack;
}

// Holds the properties whose changes are announced. Position is left out: it moves all the time
// during playback, so update() would find a change at nearly every call. Clients read it when they
// need it.
QVariantMap MprisService::playerProperties() const
{
    QVariantMap metadata;
    // Wrapped as QDBusObjectPath because MPRIS wants an object path here, not a string.
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackPath())));
    if (m_player.track()) {
        metadata.insert(QStringLiteral("xesam:title"), m_player.trackTitle());
        metadata.insert(QStringLiteral("xesam:url"), m_player.trackUrl());
        // An unknown length is left out, so clients do not see a track of zero length.
        if (m_player.trackLength() > 0)
            metadata.insert(QStringLiteral("mpris:length"), Microseconds(m_player.trackLength()));
    }
    return {
        {QStringLiteral("PlaybackStatus"), StatusName(m_player.status())},
        {QStringLiteral("Metadata"), metadata},
        {QStringLiteral("Volume"), m_player.volume()},
        {QStringLiteral("CanPlay"), m_player.canPlay()},
        {QStringLiteral("CanPause"), m_player.canPlay()},
        {QStringLiteral("CanSeek"), m_player.canSeek()},
        {QStringLiteral("CanGoNext"), m_player.canGoNext()},
        {QStringLiteral("CanGoPrevious"), m_player.canGoPrevious()},
    };
}

void MprisService::update()
{
    if (!m_registered)
        return;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto property = now.cbegin(); property != now.cend(); ++property) {
        // Metadata is compared and sent as a whole: a new title sends the entire map again, while
        // a pause usually sends little more than PlaybackStatus.
        if (m_announced.value(property.key()) != property.value())
            changed.insert(property.key(), property.value());
    }
    m_announced = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The changed interface goes in as an argument, since the signal belongs to the Properties
    // interface. The empty list names properties that changed without their value being sent; here
    // values always go along.
    signal << PlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// Clients work out the position from the rate and the time passed, so a jump has to be told to
// them.
void MprisService::seeked()
{
    if (!m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, PlayerInterface, QStringLiteral("Seeked"));
    signal << Microseconds(m_player.position());
    QDBusConnection::sessionBus().send(signal);
}

#include "mprisservice.moc"
