// Seeks: libmpv's own, or the movie loaded again from a keyframe that
// Korvalo's reader found; and the end of a local file that still grows.

#include "platform/movie/movieplayer.h"

#include "platform/flv/flvkeyframefinder.h"

#include <mpv/client.h>

void MoviePlayer::startKeyframeFinder()
{
    m_seek = m_playerSource.startKeyframeFinder();
    FlvKeyframeFinder* finder = m_playerSource.keyframeFinder();
    // Only a local file's finder finds its end.
    connect(finder, &FlvKeyframeFinder::endFound, this, &MoviePlayer::followEnd);
    connect(finder, &FlvKeyframeFinder::found, this, [this](qint64 offset, double seconds) {
        // The movie may have failed while the keyframe was looked for.
        if (m_message.isEmpty())
            carryOut(m_seek.keyframeFound(offset, seconds));
    });
    connect(finder, &FlvKeyframeFinder::failed, this, [this] {
        if (m_message.isEmpty())
            carryOut(m_seek.searchFailed());
    });
    // No seek, libmpv's included, could ever get there.
    connect(finder, &FlvKeyframeFinder::unreachable, this, [this] {
        if (m_message.isEmpty())
            fail();
    });
}

void MoviePlayer::followEnd(double seconds, bool grown)
{
    if (!m_message.isEmpty())
        return;
    // The bar shows what there is of a file still being written, and a
    // length libmpv could not tell; times that start again leave it.
    if (!grown || seconds > m_fileLength)
        m_fileLength = seconds;
    if (m_fileLength > m_duration) {
        m_duration = m_fileLength;
        emit durationChanged(m_duration);
    }
    // libmpv's own read ends the movie where the file ended when it got
    // there: a file that grows plays on through Korvalo's reader, which waits
    // for more. Not in place of a seek still on its way.
    if (grown && m_mpv && shownOrHeard() && !m_seekTarget && !m_seek.playsFromKeyframe())
        carryOut(m_seek.follow(m_position, m_duration));
}

void MoviePlayer::seek(double seconds)
{
    if (!m_mpv || !m_message.isEmpty())
        return;
    m_seekTarget = seconds;
    m_seekHandedOver = false;
    ++m_seekNumber;
    // The wait for what is sought starts now.
    m_sinceProgress.start();
    emit seeking(seconds);
    carryOut(m_seek.seek(seconds, m_duration));
}

void MoviePlayer::seekLanded()
{
    m_seekTarget.reset();
    m_seekHandedOver = false;
    emit seeked();
}

void MoviePlayer::carryOut(const KeyframeSeek::Step& step)
{
    using Kind = KeyframeSeek::Step::Kind;
    switch (step.kind) {
    case Kind::None:
    case Kind::Searching:
        break;
    case Kind::SeekPlayer: {
        const QByteArray target = QByteArray::number(step.seconds, 'f', 3);
        const char* arguments[] = {"seek", target.constData(), "absolute", nullptr};
        mpv_command_async(m_mpv, SeekReplies + m_seekNumber, arguments);
        break;
    }
    case Kind::LoadKeyframe: {
        const QByteArray address = m_playerSource.keyframeAddress(step.offset);
        // The file's own times are kept, so the control bar shows where in the
        // movie the keyframe is. The header before the tags holds the codec
        // configuration, so half a second of tags shows every stream, rather
        // than the five FFmpeg reads by default.
        std::vector<std::pair<const char*, const char*>> options = {{"rebase-start-time", "no"}, {"demuxer-lavf-analyzeduration", "0.5"}};
        const QByteArray start = step.landAt ? QByteArray::number(*step.landAt + m_playerSource.keyframeFinder()->startSeconds(), 'f', 3) : QByteArray();
        if (step.landAt)
            options.emplace_back("start", start.constData());
        loadFile(address, std::move(options));
        break;
    }
    case Kind::LoadSource: {
        const QByteArray start = QByteArray::number(step.seconds, 'f', 3);
        loadFile(m_playerSource.address(), {{"start", start.constData()}});
        break;
    }
    }
    // What libmpv does now lands the seek, if one is on its way.
    m_seekHandedOver = m_seekHandedOver || (step.kind != Kind::None && step.kind != Kind::Searching);
}
