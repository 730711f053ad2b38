/*
 * Keeps one volume and mute pair and signals real changes only.
 */
#include "platform/movie/soundlevel.h"

#include <algorithm>

SoundLevel::SoundLevel(QObject* parent) : QObject(parent)
{
}

void SoundLevel::set(int volume, bool muted)
{
    // Clamped before comparing, so 150 at volume 100 is no change.
    volume = std::clamp(volume, 0, FullVolume);
    if (volume == m_volume && muted == m_muted)
        return;
    m_volume = volume;
    m_muted = muted;
    emit changed();
}
