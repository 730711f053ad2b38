#pragma once

#include "platform/movie/soundlevel.h"

#include <QObject>
#include <QString>
#include <QTimer>

// The volume and mute kept for the next movie and the next run, in
// Volume.dat: "volume=<0-100>" and "mute=yes" or "mute=no", one per line. A
// file that cannot be read gives full volume, never a message; it is
// replaced atomically, as the lists are.
class KeptVolume : public QObject {
    Q_OBJECT

public:
    explicit KeptVolume(QObject* parent = nullptr);

    SoundLevel* level() { return &m_level; }

    // Takes the kept volume from path, and keeps every change there from now on.
    void load(const QString& path);
    // Writes a change not written yet.
    void flush();

    static QByteArray Format(int volume, bool muted);
    // What the bytes hold; full volume and not muted for what they lack.
    static void Parse(const QByteArray& bytes, int* volume, bool* muted);

private:
    SoundLevel m_level;
    QString m_path;
    // A dragged volume slider changes the volume many times a second.
    QTimer m_write;
};
