/*
 * Turns each seek into one step for the player: its own seek when the target is within reach, a
 * load from a keyframe once a search finds one, or a reload of the source when a search or load
 * fails with a keyframe's file loaded. seek() and follow() store the target and start the search,
 * and keyframeFound() or searchFailed() answers for that stored target. The offset between player
 * time and movie time links the parts: loading from a keyframe sets it, and reloading the source
 * returns it to zero.
 */
#include "platform/flv/keyframeseek.h"

#include <algorithm>
#include <utility>

KeyframeSeek::KeyframeSeek(KeyframeLookup* lookup, double ownReachSeconds)
    : m_lookup(lookup)
    , m_ownReach(ownReachSeconds)
{
}

KeyframeSeek::Step KeyframeSeek::seek(double seconds, double durationSeconds)
{
    m_target = seconds;
    m_following = false;
    if (m_lookup && m_lookup->isUsable() && !isBuffered(seconds)) {
        m_lookup->find(seconds, durationSeconds);
        return {Step::Kind::Searching, seconds};
    }
    return seekPlayer(seconds);
}

KeyframeSeek::Step KeyframeSeek::follow(double seconds, double durationSeconds)
{
    if (!m_lookup || !m_lookup->isUsable())
        return {};
    m_target = seconds;
    m_following = true;
    m_lookup->find(seconds, durationSeconds);
    return {Step::Kind::Searching, seconds};
}

KeyframeSeek::Step KeyframeSeek::keyframeFound(qint64 offset, double seconds)
{
    m_fromKeyframe = true;
    m_playerTimeAhead = m_lookup->startSeconds();
    m_awaitedKeyframeTime = seconds;
    m_buffered.clear();
    // In player time: with a keyframe at 60 and file times beginning at 2, the load starts at 62.
    m_loadStart = seconds + m_playerTimeAhead;
    m_readUpTo = -1;
    Step step{Step::Kind::LoadKeyframe, seconds, offset};
    // Only follow() sets landAt: target 63 with a keyframe at 60 lands at 63, target 58 at 60.
    if (std::exchange(m_following, false))
        step.landAt = std::max(seconds, m_target);
    return step;
}

KeyframeSeek::Step KeyframeSeek::searchFailed()
{
    // Played on as it was.
    if (std::exchange(m_following, false))
        return {};
    // A seek inside a file from a keyframe cannot reach what lies before it.
    if (m_fromKeyframe)
        return loadSource(m_target);
    return seekPlayer(m_target);
}

KeyframeSeek::Step KeyframeSeek::loadFailed()
{
    // The server would not play from the keyframe after all.
    if (m_fromKeyframe)
        return loadSource(m_target);
    return {};
}

void KeyframeSeek::setBuffered(std::vector<std::pair<double, double>> ranges)
{
    m_buffered = std::move(ranges);
}

void KeyframeSeek::setReadUpTo(double playerSeconds)
{
    // Times from the file before may still come while a keyframe's opens.
    if (!m_awaitedKeyframeTime && playerSeconds > m_readUpTo)
        m_readUpTo = playerSeconds;
}

bool KeyframeSeek::movieTime(double playerSeconds, double* movieSeconds)
{
    const double seconds = playerSeconds - m_playerTimeAhead;
    // One second of slack: for a keyframe at 60, 58.9 is still refused and 59 ends the wait.
    if (m_awaitedKeyframeTime && seconds < *m_awaitedKeyframeTime - 1)
        return false;
    m_awaitedKeyframeTime.reset();
    *movieSeconds = seconds;
    return true;
}

bool KeyframeSeek::isBuffered(double seconds) const
{
    const double time = seconds + m_playerTimeAhead;
    // Until a position is noted, m_readUpTo is -1 and the reach counts from the load's start; a
    // negative m_ownReach turns this test off.
    if (m_ownReach >= 0 && m_loadStart <= time && time <= std::max(m_loadStart, m_readUpTo) + m_ownReach)
        return true;
    return std::any_of(m_buffered.begin(), m_buffered.end(),
                       [time](const auto& range) { return range.first <= time && time <= range.second; });
}

KeyframeSeek::Step KeyframeSeek::seekPlayer(double seconds)
{
    // A search still running could answer later and replace this seek.
    if (m_lookup)
        m_lookup->cancel();
    return {Step::Kind::SeekPlayer, seconds + m_playerTimeAhead};
}

KeyframeSeek::Step KeyframeSeek::loadSource(double seconds)
{
    m_fromKeyframe = false;
    m_loadStart = 0;
    m_readUpTo = -1;
    m_playerTimeAhead = 0;
    m_awaitedKeyframeTime.reset();
    m_buffered.clear();
    return {Step::Kind::LoadSource, seconds};
}
