#pragma once

#include <QObject>

// The volume and mute every new movie starts with. What the user sets in one
// movie is kept here for the movies after it.
class SoundLevel : public QObject {
    Q_OBJECT

public:
    static constexpr int FullVolume = 100;

    explicit SoundLevel(QObject* parent = nullptr);

    int volume() const { return m_volume; }
    bool isMuted() const { return m_muted; }
    // volume is kept within 0 to FullVolume.
    void set(int volume, bool muted);

signals:
    void changed();

private:
    int m_volume = FullVolume;
    bool m_muted = false;
};
