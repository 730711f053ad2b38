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
constexpr double LongestSeconds = FlvKeyframeSearch::LongestSeconds;
// Far above what FLV's codecs carry (4K H.264 at its highest is some 20 MB a second).
constexpr double MostBytesPerSecond = 64.0 * 1024 * 1024;
// What a file of that rate and length holds: every offset of a file that makes
// sense stays far below the 64-bit limit, whatever is added to it here.
constexpr qint64 LargestFile = qint64(MostBytesPerSecond * LongestSeconds);
// Before and after a guess together, with the overlap, within one read.
constexpr qint64 MostAround = FlvKeyframeSearch::MostBytesPerRead - Overlap;

} // namespace

FlvKeyframeSearch::FlvKeyframeSearch(const FlvHeader& header, qint64 fileSize)
    : m_mediaOffset(header.mediaOffset)
    , m_fileSize(fileSize)
    , m_firstTimeMs(header.firstTimeMs)
{
}

bool FlvKeyframeSearch::setDuration(double seconds)
{
    m_makesSense = false;
    // Written so that NaN fails each test.
    if (!(m_fileSize > m_mediaOffset && m_fileSize <= LargestFile && seconds > 0 && seconds <= LongestSeconds))
        return false;
    const double bytesPerSecond = double(m_fileSize - m_mediaOffset) / seconds;
    if (!(bytesPerSecond <= MostBytesPerSecond))
        return false;
    m_endTimeMs = m_firstTimeMs + std::llround(seconds * 1000);
    m_bytesPerSecond = std::max<qint64>(1, qint64(bytesPerSecond));
    m_makesSense = true;
    return true;
}

void FlvKeyframeSearch::setFileSize(qint64 fileSize)
{
    m_fileSize = fileSize;
    m_makesSense = false;
    std::erase_if(m_tags, [fileSize](const auto& entry) { return entry.second.end() > fileSize; });
}

void FlvKeyframeSearch::learn(Range read, const std::vector<FlvTag>& tags)
{
    bool learned = false;
    for (const FlvTag& tag : tags) {
        // Tags outside the file claimed are not of it.
        if (tag.offset >= 0 && tag.size > 0 && tag.size <= m_fileSize && tag.offset <= m_fileSize - tag.size)
            learned = m_tags.insert_or_assign(tag.offset, tag).second || learned;
    }
    // A read that finds nothing new lay inside a tag larger than itself (a
    // screencast's keyframe is many seconds of its average rate): later reads
    // span twice as much, within what one read may.
    if (!learned && read.to > read.from)
        m_leastRead = std::clamp(2 * std::min(read.to - read.from, MostAround), m_leastRead, MostAround);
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
    if (!m_makesSense)
        return std::nullopt;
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
    if (!m_makesSense)
        return {};
    const auto after = firstAfter(targetMs);
    const qint64 upperOffset = after == m_tags.end() ? m_fileSize : after->first;
    const qint64 upperMs = after == m_tags.end() ? m_endTimeMs : after->second.timeMs;
    const bool lowerKnown = after != m_tags.begin();
    const qint64 lowerEnd = lowerKnown ? std::prev(after)->second.end() : m_mediaOffset;
    const qint64 lowerMs = lowerKnown ? std::prev(after)->second.timeMs : m_firstTimeMs;
    // A fast file's seconds around the guess shrink alike to fit one read;
    // after reads inside large tags, they grow alike to span what those showed.
    const double wantedBefore = std::max(32.0 * 1024, double(m_bytesPerSecond) * SecondsBefore);
    const double wantedBehind = std::max(8.0 * 1024, double(m_bytesPerSecond) * SecondsAfter);
    const double wanted = wantedBefore + wantedBehind;
    const double fit = std::min(std::max(1.0, double(m_leastRead) / wanted), double(MostAround) / wanted);
    const qint64 before = qint64(wantedBefore * fit);
    const qint64 around = std::min(MostAround, before + qint64(wantedBehind * fit));
    const qint64 locatingRead = std::max(LocatingRead, m_leastRead);

    if (lowerKnown && lowerEnd >= upperOffset) {
        // Everything from the run's start to past the target is known, without a
        // keyframe: the one wanted comes before the run.
        // Each step back reads as much again as the run, for keyframes that are rare.
        const qint64 start = runStart(std::prev(after))->first;
        const qint64 back = std::min(MostAround, std::max(before, lowerEnd - start));
        return start <= m_mediaOffset ? Range{} : Range{std::max(m_mediaOffset, start - back), start + Overlap};
    }
    if (upperOffset - lowerEnd <= around)
        return {lowerEnd, std::min(m_fileSize, upperOffset + Overlap)};

    // The target's place guessed from the times on either side of the gap;
    // what is read around it stays within the gap. Times are taken as doubles:
    // the target may be anything.
    const double span = double(upperMs) - double(lowerMs);
    const double share = span > 0 ? std::clamp((double(targetMs) - double(lowerMs)) / span, 0.0, 1.0) : 0.5;
    const qint64 guess = lowerEnd + qint64(share * double(upperOffset - lowerEnd));
    const bool locating = span > GuessableSpanMs;
    const qint64 from = std::max(lowerEnd, guess - (locating ? locatingRead / 2 : before));
    const qint64 to = std::min(upperOffset, locating ? from + locatingRead : guess + (around - before));
    return {from, std::min({m_fileSize, std::max(to, from + locatingRead) + Overlap, from + MostBytesPerRead})};
}
