// When a movie is given up on, and the reason shown under the message.

#include "platform/movie/movieplayer.h"

#include "platform/movie/failurereasons.h"
#include "platform/net/byterangereader.h"

#include <mpv/client.h>

namespace {

const QString CannotPlayText = QStringLiteral("This movie cannot be played.");

} // namespace

bool MoviePlayer::shownOrHeard() const
{
    return m_outputOpened || m_framesRendered > 0;
}

void MoviePlayer::watchStalls()
{
    if (!isPlaying()) {
        m_stallCheck.stop();
        return;
    }
    // Counted from when it starts playing, again after a pause or the end.
    if (!m_stallCheck.isActive()) {
        m_sinceProgress.start();
        m_stallCheck.start(m_stallTimeout);
    }
}

void MoviePlayer::checkStall()
{
    if (!isPlaying())
        return;
    const std::chrono::milliseconds still(m_sinceProgress.elapsed());
    if (still < m_stallTimeout) {
        m_stallCheck.start(m_stallTimeout - still);
        return;
    }
    // Held on a picture with the next one read (a slide show, say): the
    // source is not at fault. Nor is a local file read through Korvalo's
    // reader, which waits at the end of one that grows and ends it itself.
    if (!m_starved || (m_playerSource.readBy() == PlayerSource::Reader::LocalFile && m_seek.playsFromKeyframe())) {
        m_sinceProgress.start();
        m_stallCheck.start(m_stallTimeout);
        return;
    }
    failBecause(NothingArrivedReason(m_stallTimeout));
}

void MoviePlayer::fail()
{
    if (m_failureReason.isEmpty() && !shownOrHeard())
        m_failureReason = m_loggedReason;
    m_message = CannotPlayText;
    m_paused = true;
    m_seekTarget.reset();
    m_stallCheck.stop();
    if (m_mpv)
        command({"stop"});
    emit failed();
}

void MoviePlayer::failBecause(const QString& reason)
{
    // What the source itself said is the better reason.
    if (m_failureReason.isEmpty() && (m_loggedReason.isEmpty() || shownOrHeard()))
        m_failureReason = reason;
    fail();
}

void MoviePlayer::loadEnded(int error)
{
    if (error != MPV_ERROR_UNKNOWN_FORMAT) {
        fail();
        return;
    }
    // libmpv recognised neither reader. What Korvalo's reader read tells by
    // its first bytes; libmpv's own protocols and pipes show nothing of what
    // they read; a local file was let through by its first bytes, so it is a
    // damaged movie.
    bool notAMovie = m_container == MovieContainer::Either;
    if (m_playerSource.readBy() != PlayerSource::Reader::Libmpv) {
        const QByteArray first = m_playerSource.firstBytes();
        notAMovie = !first.isEmpty() && ContainerOfFirstBytes(first) == MovieContainer::Refused;
    }
    if (notAMovie)
        failBecause(NotAMovieReason());
    else
        fail();
}

void MoviePlayer::networkFailed(const QString& shownReason)
{
    // A reason may come after the failure it explains has been shown.
    if (!m_message.isEmpty() && shownReason.isEmpty())
        return;
    if (!shownReason.isEmpty())
        m_failureReason = shownReason;
    fail();
}
