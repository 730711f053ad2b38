#pragma once

#include "platform/flv/flvkeyframesearch.h"
#include "platform/flv/keyframeseek.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// Finds, with byte range requests, where a keyframe starts in an FLV without
// keyframe index on a web server, so the movie can be played from there
// instead of reading the file up to the place sought. The file's header is
// read at the first search and kept in a private temporary file for the
// address FlvSeekAddress() makes; the file goes with this object. The header
// is read from the start, so that a seek waits for less. Network work
// runs on Qt's network thread; each request gives up after a few seconds.
class FlvKeyframeFinder : public QObject, public KeyframeLookup {
    Q_OBJECT

public:
    // Whether a location (as MovieLocation gives it) is one this can search.
    static bool Applies(const QString& location);

    explicit FlvKeyframeFinder(const QString& url, QObject* parent = nullptr);
    ~FlvKeyframeFinder() override;

    // False once the source proved not to be an FLV without index on a
    // server answering byte ranges: libmpv's own seek is then the way.
    bool isUsable() const override { return m_usable; }
    // The movie's time at which the file's own times begin (libmpv counts from
    // the first tag, while an address from a keyframe keeps the file's times).
    double startSeconds() const override;
    // What libmpv is given to play the file from `offset` (see FlvSeekAddress).
    QString address(qint64 offset) const override;

    // Looks for the keyframe at or before `seconds` of a movie that long; answers
    // with found() or failed(). A new search replaces one still running.
    void find(double seconds, double durationSeconds) override;
    // Drops the search running, if any; the header is read on.
    void cancel() override;

signals:
    // `seconds`: the keyframe's time in the movie.
    void found(qint64 offset, double seconds);
    void failed();

private:
    void read(qint64 from, qint64 to);
    void abortRead();
    void handleReply(QNetworkReply* reply, qint64 from);
    bool takeHeader(const QByteArray& bytes);
    void startSearch();
    void searchOn();
    void fail();

    QString m_url;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QTemporaryFile> m_headerFile;
    std::optional<FlvHeader> m_header;
    std::unique_ptr<FlvKeyframeSearch> m_search;
    bool m_usable = true;
    qint64 m_fileSize = -1;
    // The search running: its target in the file's own time.
    std::optional<qint64> m_targetMs;
    double m_duration = 0;
    int m_reads = 0;
    FlvKeyframeSearch::Range m_lastRead;
    QElapsedTimer m_searchTime;
};
