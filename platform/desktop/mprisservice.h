#pragma once

#include "platform/desktop/mediaplayercontrol.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusPendingCallWatcher;

// What the desktop names a player by and offers it.
struct MprisIdentity {
    // The bus name's last part: org.mpris.MediaPlayer2.<name>.
    QString name;
    QString identity;
    QString desktopEntry;
    QStringList uriSchemes;
    QStringList mimeTypes;
};

// The player on the session bus as MPRIS2 describes one, so the desktop's
// media keys and controls reach it: org.mpris.MediaPlayer2.<name>, or
// .<name>.instance<pid> while another copy holds that, object
// /org/mpris/MediaPlayer2. Nothing without a session bus; the bus going away
// is survived. Past connecting to the bus, nothing here waits on it.
class MprisService : public QObject {
    Q_OBJECT

public:
    MprisService(MediaPlayerControl& player, const MprisIdentity& identity, QObject* parent = nullptr);
    ~MprisService() override;

    // The bus name taken; empty until the bus has given one.
    const QString& busName() const { return m_busName; }

    // The player's state may have changed: what did is announced.
    void update();
    // A seek has landed.
    void seeked();

    // For the adaptors.
    MediaPlayerControl& player() const { return m_player; }
    const MprisIdentity& identity() const { return m_identity; }
    QVariantMap playerProperties() const;
    QString trackPath() const;

private:
    void nameAnswered(QDBusPendingCallWatcher* call, bool instance);
    void requestName(bool instance);

    MediaPlayerControl& m_player;
    MprisIdentity m_identity;
    bool m_registered = false;
    QString m_busName;
    QStringList m_askedNames;
    QVariantMap m_announced;
};
