#pragma once

#include "platform/flv/flvtagscan.h"

#include <map>
#include <optional>

// Where to read next in an FLV without keyframe index to find the keyframe at or
// before a time, and when it has been found: tags read are kept, chained runs
// of them show where nothing is left unread, and times between known tags are
// guessed from their byte positions. What was read for one search serves the
// next. The file's size and length come from a server and the file itself:
// where together they make no sense, there is no answer and nothing to read.
class FlvKeyframeSearch {
public:
    struct Range {
        qint64 from = 0;
        qint64 to = 0; // one past the last byte
    };

    // No read is longer, whatever size the server claims.
    static constexpr qint64 MostBytesPerRead = 4 * 1024 * 1024;
    // Tag times are 32-bit milliseconds, so no FLV is longer.
    static constexpr double LongestSeconds = 4294967.295;

    FlvKeyframeSearch(const FlvHeader& header, qint64 fileSize);

    // The movie's length, from which times between known tags are guessed.
    // False, and nothing searched until a length that makes sense, where the
    // length is none an FLV can have or the file's size over it is a rate no
    // FLV has.
    bool setDuration(double seconds);

    // The file's size changed (a recording still being written, one cut
    // short): tags past the new end are forgotten. The length is set again.
    void setFileSize(qint64 fileSize);

    // The tags found in the bytes of `read`.
    void learn(Range read, const std::vector<FlvTag>& tags);

    // The last keyframe at or before targetMs (the file's own time), when the
    // tags read leave no doubt about it.
    std::optional<FlvTag> keyframeFor(qint64 targetMs) const;
    // The bytes to read next when keyframeFor() has no answer; empty when
    // nothing further can be read.
    Range nextRead(qint64 targetMs) const;

private:
    using Tags = std::map<qint64, FlvTag>;

    // The first tag of the unbroken run of known tags that `tag` belongs to.
    Tags::const_iterator runStart(Tags::const_iterator tag) const;
    // The first known tag later in the file than any before-or-at targetMs.
    Tags::const_iterator firstAfter(qint64 targetMs) const;

    qint64 m_mediaOffset;
    qint64 m_fileSize;
    qint64 m_firstTimeMs;
    bool m_makesSense = false;
    qint64 m_endTimeMs = 0;
    qint64 m_bytesPerSecond = 1;
    // What every read spans at least: twice the largest that learned nothing.
    qint64 m_leastRead = 0;
    Tags m_tags;
};
