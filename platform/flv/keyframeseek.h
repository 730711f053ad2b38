#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Where keyframes are looked for; FlvKeyframeFinder on a web server or a local file.
class KeyframeLookup {
public:
    virtual ~KeyframeLookup() = default;

    // False once this source cannot be searched: libmpv's own seek is then the way.
    virtual bool isUsable() const = 0;
    // The movie's time at which the file's own times begin.
    virtual double startSeconds() const = 0;
    // Starts looking for the keyframe at or before `seconds`; the answer comes
    // back through KeyframeSeek::keyframeFound() or searchFailed().
    virtual void find(double seconds, double durationSeconds) = 0;
    virtual void cancel() = 0;
};

// Decides how a seek in an FLV is carried out: inside what libmpv has read,
// by libmpv's own seek; past it, by playing the file from a keyframe found
// with byte range reads, as libmpv would otherwise read the whole file up to
// the place sought. Holds the mapping between the movie's time and libmpv's
// while a file from a keyframe plays. Knows nothing of libmpv: it says what to
// load and where, and the player does it.
class KeyframeSeek {
public:
    struct Step {
        enum class Kind {
            // Nothing to do now.
            None,
            // A keyframe is being looked for; keyframeFound() or searchFailed() follows.
            Searching,
            // libmpv's own seek to `seconds` in libmpv's time.
            SeekPlayer,
            // Load the file from the keyframe at byte `offset`; its first
            // frame is at `seconds` in the movie. With `landAt`, played from
            // that time of the movie rather than from the keyframe.
            LoadKeyframe,
            // Load the source again, played from `seconds` in the movie.
            LoadSource,
        };
        Kind kind = Kind::None;
        double seconds = 0;
        qint64 offset = 0;
        std::optional<double> landAt = std::nullopt;
    };

    // lookup: null where no keyframe can be looked for. ownReachSeconds: for
    // a local file, whose reads cost little, libmpv's own seek goes on up to
    // this far past what it has read of the file loaded (it reads on to the
    // place from there); none for a network one, where only what is buffered
    // counts.
    explicit KeyframeSeek(KeyframeLookup* lookup, double ownReachSeconds = -1);

    Step seek(double seconds, double durationSeconds);
    // Plays on from `seconds` through the lookup's reader rather than
    // libmpv's own (a local file that grows, which libmpv would take to end
    // where it ended when it got there); nothing where that cannot be done.
    Step follow(double seconds, double durationSeconds);
    Step keyframeFound(qint64 offset, double seconds);
    Step searchFailed();
    // The file loaded failed to open or play. None: the movie has failed.
    Step loadFailed();

    // What libmpv can seek in without reading again, as (start, end) in its time.
    void setBuffered(std::vector<std::pair<double, double>> ranges);
    // How far libmpv has read the file loaded, in its time (see ownReachSeconds).
    void setReadUpTo(double playerSeconds);
    // The movie's time at a time libmpv reports; false for a time libmpv gives
    // from before the keyframe while the file from it opens.
    bool movieTime(double playerSeconds, double* movieSeconds);
    // Whether libmpv's duration is the movie's: not while a file from a
    // keyframe plays, where libmpv sees only part of the file.
    bool takesDuration() const { return !m_fromKeyframe; }
    bool playsFromKeyframe() const { return m_fromKeyframe; }

private:
    bool isBuffered(double seconds) const;
    Step seekPlayer(double seconds);
    Step loadSource(double seconds);

    KeyframeLookup* m_lookup;
    double m_ownReach;
    double m_target = 0;
    // The search running is follow()'s, landing at its time.
    bool m_following = false;
    bool m_fromKeyframe = false;
    // libmpv's time minus the movie's while a file from a keyframe plays.
    double m_playerTimeAhead = 0;
    // The keyframe's time while the file from it opens; until it is reached,
    // libmpv may report times left over from before.
    std::optional<double> m_awaitedKeyframeTime;
    std::vector<std::pair<double, double>> m_buffered;
    // libmpv's time at which the file loaded starts, and how far it has read it.
    double m_loadStart = 0;
    double m_readUpTo = -1;
};
