#pragma once

#include "platform/flv/flvtagscan.h"
#include "platform/flv/keyframeseek.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ByteRangeReader;
struct FinderWork;

// Finds, with byte range reads, where a keyframe starts in an FLV without
// keyframe index on a web server or on this machine, so the movie can be
// played from there instead of reading the file up to the place sought. The
// file's header is read at once, so that a seek waits for less, and kept in
// memory for the player to put before the tags from the keyframe. Reading and
// parsing run on a thread of this object's own; answers come on the thread it
// lives in.
class FlvKeyframeFinder : public QObject, public KeyframeLookup {
    Q_OBJECT

public:
    enum class Source {
        WebServer,
        // Reads cost little, and the file may still be written: a keyframe
        // index is trusted only where it points at keyframes, and the file's
        // end is looked at every second, the search sized to its last whole
        // tag (see endFound()).
        LocalFile,
    };
    // How often a local file's end is looked at.
    static constexpr std::chrono::milliseconds EndCheckInterval = std::chrono::seconds(1);

    // Whether a location (as MovieLocation gives it) is one on a web server this can search.
    static bool Applies(const QString& location);

    explicit FlvKeyframeFinder(std::shared_ptr<ByteRangeReader> reader, QObject* parent = nullptr);
    FlvKeyframeFinder(std::shared_ptr<ByteRangeReader> reader, Source source, QObject* parent = nullptr);
    // Never waits for the network; the read running, the header's too, is
    // cancelled.
    ~FlvKeyframeFinder() override;

    // False once the source proved not to be an FLV without index on a
    // server answering byte ranges: libmpv's own seek is then the way.
    bool isUsable() const override { return m_usable; }
    // The movie's time at which the file's own times begin (libmpv counts from
    // the first tag, while a file from a keyframe keeps the file's times).
    double startSeconds() const override;
    // The file header with metadata and codec configuration, to put before
    // the tags from a keyframe; empty until read.
    QByteArray headerBytes() const;

    // Looks for the keyframe at or before `seconds` of a movie that long; answers
    // with found() or failed(). A new search replaces one still running. A
    // local file's own length, once found, stands for a length not known.
    void find(double seconds, double durationSeconds) override;
    // Drops the search running, if any; the header is read on.
    void cancel() override;

signals:
    // `offset`: where the keyframe's tag starts in the file; `seconds`: its
    // time in the movie.
    void found(qint64 offset, double seconds);
    // libmpv's own seek is the way.
    void failed();
    // What the server sends where the seek goes is no FLV: its file holds
    // nothing there, whatever size it claims, and libmpv's own seek would read
    // on through it for ever.
    void unreachable();
    // A local file's last whole tag is at `seconds` in the movie: found once
    // the header is read, and again whenever the file's size changes; grown:
    // the file grew since it was last looked at.
    void endFound(double seconds, bool grown);

private:
    friend struct FinderWork;

    void takeHeader(std::optional<FlvHeader> header);
    void takeEnd(const FlvTag& last, bool grown);
    // reachable: false where the server's file holds no movie at the target.
    void answer(quint64 search, std::optional<FlvTag> keyframe, bool usable, bool reachable = true);

    std::shared_ptr<FinderWork> m_work;
    std::optional<FlvHeader> m_header;
    const bool m_localFile;
    // A local file's length, from its last whole tag; 0 until found.
    double m_endSeconds = 0;
    bool m_usable = true;
    quint64 m_search = 0;
};
