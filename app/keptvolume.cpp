/*
 * Holds the sound level and saves it to a small text file. load() sets the level and starts
 * watching it; each change then restarts a timer whose end calls flush(), which can also be called
 * directly to save at once.
 */
#include "app/keptvolume.h"

#include "app/shared/textlistfile.h"
#include "platform/base/atomicfile.h"

namespace {

// Enough for the last change to be written once a slider drag ends.
constexpr int WriteDelayMs = 300;

} // namespace

KeptVolume::KeptVolume(QObject* parent) : QObject(parent)
{
    // Each change restarts the 300 ms wait, so a drag reporting every 50 ms is written once, 300
    // ms after its last step.
    m_write.setSingleShot(true);
    m_write.setInterval(WriteDelayMs);
    connect(&m_write, &QTimer::timeout, this, &KeptVolume::flush);
}

void KeptVolume::load(const QString& path)
{
    // A write killed half-way leaves its new file beside the old one.
    RemoveLeftovers(path);
    int volume = SoundLevel::FullVolume;
    bool muted = false;
    QByteArray bytes;
    if (ReadWholeFile(path, bytes))
        Parse(bytes, &volume, &muted);
    // Set before the connection below, so a first load does not write back what it has just read.
    // The unique connection keeps a second load from doubling it.
    m_level.set(volume, muted);
    m_path = path;
    connect(&m_level, &SoundLevel::changed, &m_write, qOverload<>(&QTimer::start), Qt::UniqueConnection);
}

void KeptVolume::flush()
{
    // Cancels the pending write, which would otherwise repeat this one.
    m_write.stop();
    if (m_path.isEmpty())
        return;
    // Losing the volume is not worth a message.
    ReplaceFileAtomically(m_path, Format(m_level.volume(), m_level.isMuted()));
}

QByteArray KeptVolume::Format(int volume, bool muted)
{
    return FormatTextList({QStringLiteral("volume=%1").arg(volume), muted ? QStringLiteral("mute=yes") : QStringLiteral("mute=no")});
}

void KeptVolume::Parse(const QByteArray& bytes, int* volume, bool* muted)
{
    *volume = SoundLevel::FullVolume;
    *muted = false;
    // Lines may come in any order, and the last valid one wins. A volume that is not a number or
    // is out of range is ignored, keeping the value so far.
    for (const QString& line : ParseTextList(bytes)) {
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (line.startsWith(QLatin1String("volume="))) {
            bool number = false;
            const int percent = value.toInt(&number);
            if (number && percent >= 0 && percent <= SoundLevel::FullVolume)
                *volume = percent;
        } else if (line.startsWith(QLatin1String("mute="))) {
            *muted = value == QLatin1String("yes");
        }
    }
}
