#pragma once

#include "platform/flv/flvtagscan.h"
#include "platform/flv/keyframeseek.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class HttpRangeReader;
struct FinderWork;

// Finds, with byte range requests, where a keyframe starts in an FLV without
// keyframe index on a web server, so the movie can be played from there
// instead of reading the file up to the place sought. The file's header is
// read at once, so that a seek waits for less, and kept in memory for the
// player to put before the tags from the keyframe. Reading and parsing run on
// a thread of this object's own; answers come on the thread it lives in.
class FlvKeyframeFinder : public QObject, public KeyframeLookup {
    Q_OBJECT

public:
    // Whether a location (as MovieLocation gives it) is one this can search.
    static bool Applies(const QString& location);

    explicit FlvKeyframeFinder(std::shared_ptr<HttpRangeReader> reader, QObject* parent = nullptr);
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
    // with found() or failed(). A new search replaces one still running.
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

private:
    friend struct FinderWork;

    void takeHeader(std::optional<FlvHeader> header);
    // reachable: false where the server's file holds no movie at the target.
    void answer(quint64 search, std::optional<FlvTag> keyframe, bool usable, bool reachable = true);

    std::shared_ptr<FinderWork> m_work;
    std::optional<FlvHeader> m_header;
    bool m_usable = true;
    quint64 m_search = 0;
};
