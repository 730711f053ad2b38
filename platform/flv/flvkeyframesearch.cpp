#include "platform/flv/flvkeyframesearch.h"

#include <algorithm>
#include <cmath>

namespace {

// Read past the end of a range, so that the tag header starting there can
// confirm the last tag in it.
constexpr qint64 Overlap = 16;
// A first read far from anything known only locates the target; its tags
// then make the guess of where the target lies good enough to read around it.
constexpr qint64 LocatingRead = 32 * 1024;
constexpr qint64 GuessableSpanMs = 20000;
// Around a guess, this much is read before and after it, in seconds of the
// file's average rate: enough for a keyframe interval and a poor guess.
constexpr double SecondsBefore = 2.5;
constexpr double SecondsAfter = 0.5;

} // namespace

FlvKeyframeSearch::FlvKeyframeSearch(const FlvHeader& header, qint64 fileSize)
    : m_mediaOffset(header.mediaOffset)
    , m_fileSize(fileSize)
    , m_firstTimeMs(header.firstTimeMs)
{
    setDuration(1);
}

void FlvKeyframeSearch::setDuration(double seconds)
{
    seconds = std::max(seconds, 0.001);
    m_endTimeMs = m_firstTimeMs + std::llround(seconds * 1000);
    m_bytesPerSecond = std::max<qint64>(1, qint64(double(m_fileSize - m_mediaOffset) / seconds));
}

void FlvKeyframeSearch::learn(const std::vector<FlvTag>& tags)
{
    for (const FlvTag& tag : tags)
        m_tags.insert_or_assign(tag.offset, tag);
}

FlvKeyframeSearch::Tags::const_iterator FlvKeyframeSearch::runStart(Tags::const_iterator tag) const
{
    while (tag != m_tags.begin() && std::prev(tag)->second.end() == tag->first)
        --tag;
    return tag;
}

FlvKeyframeSearch::Tags::const_iterator FlvKeyframeSearch::firstAfter(qint64 targetMs) const
{
    return std::find_if(m_tags.begin(), m_tags.end(), [&](const auto& entry) { return entry.second.timeMs > targetMs; });
}

std::optional<FlvTag> FlvKeyframeSearch::keyframeFor(qint64 targetMs) const
{
    const auto after = firstAfter(targetMs);
    if (after == m_tags.begin())
        return std::nullopt;
    // Known up to a tag past the target, or up to the end of the file.
    const bool reachesPast = after == m_tags.end() ? std::prev(after)->second.end() >= m_fileSize
                                                   : std::prev(after)->second.end() == after->first;
    if (!reachesPast)
        return std::nullopt;
    for (auto tag = std::prev(after);; --tag) {
        if (tag->second.keyframe && tag->second.timeMs <= targetMs)
            return tag->second;
        if (tag == m_tags.begin() || std::prev(tag)->second.end() != tag->first)
            return std::nullopt;
    }
}

FlvKeyframeSearch::Range FlvKeyframeSearch::nextRead(qint64 targetMs) const
{
    const auto after = firstAfter(targetMs);
    const qint64 upperOffset = after == m_tags.end() ? m_fileSize : after->first;
    const qint64 upperMs = after == m_tags.end() ? m_endTimeMs : after->second.timeMs;
    const bool lowerKnown = after != m_tags.begin();
    const qint64 lowerEnd = lowerKnown ? std::prev(after)->second.end() : m_mediaOffset;
    const qint64 lowerMs = lowerKnown ? std::prev(after)->second.timeMs : m_firstTimeMs;
    const qint64 before = std::max<qint64>(32 * 1024, qint64(m_bytesPerSecond * SecondsBefore));
    const qint64 around = before + std::max<qint64>(8 * 1024, qint64(m_bytesPerSecond * SecondsAfter));

    if (lowerKnown && lowerEnd >= upperOffset) {
        // Everything from the run's start to past the target is known, without a
        // keyframe: the one wanted comes before the run.
        // Each step back reads as much again as the run, for keyframes that are rare.
        const qint64 start = runStart(std::prev(after))->first;
        const qint64 back = std::max(before, lowerEnd - start);
        return start <= m_mediaOffset ? Range{} : Range{std::max(m_mediaOffset, start - back), start + Overlap};
    }
    if (upperOffset - lowerEnd <= around)
        return {lowerEnd, std::min(m_fileSize, upperOffset + Overlap)};

    // The target's place guessed from the times on either side of the gap;
    // what is read around it stays within the gap.
    const double share = upperMs > lowerMs ? std::clamp(double(targetMs - lowerMs) / double(upperMs - lowerMs), 0.0, 1.0) : 0.5;
    const qint64 guess = lowerEnd + qint64(share * double(upperOffset - lowerEnd));
    const bool locating = upperMs - lowerMs > GuessableSpanMs;
    const qint64 from = std::max(lowerEnd, guess - (locating ? LocatingRead / 2 : before));
    const qint64 to = std::min(upperOffset, locating ? from + LocatingRead : guess + (around - before));
    return {from, std::min(m_fileSize, std::max(to, from + LocatingRead) + Overlap)};
}
