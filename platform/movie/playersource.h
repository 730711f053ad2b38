#pragma once

#include "platform/flv/keyframeseek.h"
#include "platform/movie/moviecontainer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class ByteRangeReader;
class FlvKeyframeFinder;
class NetworkFailureRelay;
struct mpv_handle;

// How a movie's location is read, and what libmpv is given to read it. http
// and https movies are read through Korvalo's own reader, so every read is
// bounded in time and a file from a keyframe needs no file on disk. Local FLVs
// are read by libmpv, and through Korvalo's reader too: for the keyframe
// search, the file from a keyframe and a file that grows (a recording still
// being written), which that reader waits on at its end. Anything else libmpv
// reads alone. The keyframe finder searches with the same reader.
class PlayerSource : public QObject {
    Q_OBJECT

public:
    enum class Reader {
        Libmpv,
        // HttpRangeReader
        WebServer,
        // LocalFileReader, beside libmpv's own read of the file
        LocalFile,
    };

    // Who reads a location (as MovieLocation gives it) whose file is read as container.
    static Reader ReaderFor(const QString& location, MovieContainer container);

    explicit PlayerSource(QObject* parent = nullptr);
    // Closes, as close() does.
    ~PlayerSource() override;

    // Makes the reader of a location that is played. growthWait: how long a
    // local file's reader waits at the end of a file that grows.
    void open(const QString& location, MovieContainer container, std::chrono::milliseconds growthWait);
    Reader readBy() const { return m_readBy; }

    // Registers Korvalo's reader on a core, before anything is loaded; false
    // where libmpv reads alone, or refused it.
    bool attach(mpv_handle* mpv);
    // What libmpv loads to play the movie from its start.
    QByteArray address() const;
    // libmpv reads the movie itself through Korvalo's reader of web servers.
    bool readsThroughWebServer() const { return !m_address.isEmpty(); }
    // The file's first bytes as Korvalo's reader read them; empty while none
    // were read, and where libmpv reads alone.
    QByteArray firstBytes() const;

    // Makes the finder that searches the file through Korvalo's reader, and
    // the seek that asks it. After attach().
    KeyframeSeek startKeyframeFinder();
    // Null until started.
    FlvKeyframeFinder* keyframeFinder() const { return m_keyframeFinder; }
    // What libmpv loads to play the file from the keyframe whose tag starts
    // at offset, the file's header put before it. The address given before
    // is forgotten.
    QByteArray keyframeAddress(qint64 offset);

    // Once this returns, no failed read reaches readFailed(), and libmpv can
    // open none of the addresses given.
    void close();

signals:
    // A read through Korvalo's reader failed; shownReason: words for the
    // movie's message, or empty. Reported on libmpv's threads, sent on this one.
    void readFailed(const QString& shownReason);

private:
    QString m_location;
    Reader m_readBy = Reader::Libmpv;
    std::shared_ptr<ByteRangeReader> m_reader;
    std::shared_ptr<NetworkFailureRelay> m_failures;
    FlvKeyframeFinder* m_keyframeFinder = nullptr;
    QByteArray m_address;
    QByteArray m_keyframeAddress;
};
