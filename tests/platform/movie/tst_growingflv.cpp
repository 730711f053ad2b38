#include "platform/flv/flvtagscan.h"
#include "platform/movie/moviewidget.h"
#include "support/flvfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = 15000;

// Writes an FLV at the pace it plays, as a live-stream recorder does: the
// header first, with no length in it, then each tag when its time comes, the
// file always ending part way into the next tag, as buffered writes leave it.
class RecordingWriter : public QObject {
public:
    RecordingWriter(const QByteArray& source, const QString& path)
        : m_source(source)
        , m_file(path)
    {
        const std::optional<FlvHeader> header = ReadFlvHeader(source);
        if (!header)
            return;
        m_mediaOffset = header->mediaOffset;
        m_tags = ScanFlvTags(QByteArrayView(source).sliced(m_mediaOffset), m_mediaOffset);
        static const QByteArray key("\x00\x08" "duration" "\x00", 11);
        if (const qsizetype at = m_source.indexOf(key); at >= 0 && at < m_mediaOffset)
            m_source.replace(at + key.size(), 8, QByteArray(8, '\0'));
        connect(&m_tick, &QTimer::timeout, this, &RecordingWriter::writeDue);
    }

    bool isValid() const { return !m_tags.empty(); }

    // Starts the file with `seconds` already recorded.
    bool start(double seconds)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) || m_file.write(m_source.first(m_mediaOffset)) < 0)
            return false;
        m_written = m_mediaOffset;
        m_startMs = qint64(seconds * 1000);
        m_clock.start();
        writeDue();
        m_tick.start(40);
        return true;
    }
    void stop() { m_tick.stop(); }
    void pause() { m_pausedAt = m_clock.elapsed(); m_tick.stop(); }
    void resume()
    {
        m_startMs -= m_clock.elapsed() - m_pausedAt;
        m_tick.start(40);
    }
    bool truncate(qint64 size)
    {
        stop();
        m_file.flush();
        return m_file.resize(size);
    }
    qint64 size() const { return m_written; }
    // The time of the last whole tag written.
    double writtenSeconds() const { return m_lastWholeMs / 1000.0; }

private:
    void writeDue()
    {
        const qint64 due = m_startMs + m_clock.elapsed();
        std::size_t last = m_next;
        while (last < m_tags.size() && m_tags[last].timeMs <= due)
            ++last;
        if (last == m_next)
            return;
        m_next = last;
        m_lastWholeMs = m_tags[last - 1].timeMs;
        const qint64 end = last < m_tags.size() ? m_tags[last].offset + m_tags[last].size / 2 : m_source.size();
        m_file.write(m_source.sliced(m_written, end - m_written));
        m_file.flush();
        m_written = end;
    }

    QByteArray m_source;
    QFile m_file;
    qint64 m_mediaOffset = 0;
    std::vector<FlvTag> m_tags;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_startMs = 0;
    qint64 m_pausedAt = 0;
    std::size_t m_next = 0;
    qint64 m_written = 0;
    qint64 m_lastWholeMs = 0;
};

std::unique_ptr<MovieWidget> Show(const QString& path)
{
    auto movie = std::make_unique<MovieWidget>(std::make_unique<MoviePlayer>(path, true));
    movie->resize(500, 395);
    movie->show();
    return movie;
}

} // namespace

// A recording played while it is still being written: the length grows with
// it, a seek to its newest second lands, playing into the end waits for more,
// and it ends 15 s after the writer stops, or as soon as it is cut shorter.
class TestGrowingFlv : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsOnWhileWritten();
    void waitsForAWriterThatPauses();
    void cutShorterEnds();

private:
    QTemporaryDir m_dir;
    QByteArray m_source;
    QString m_path;
    std::unique_ptr<RecordingWriter> m_writer;
};

void TestGrowingFlv::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    const QString path = m_dir.filePath("source.flv");
    // A keyframe every second, as streaming services send.
    QVERIFY2(!MakeFlvFixture(path, {.codecs = FlvCodecs::H264Aac, .seconds = 120, .videoKilobits = 300, .keyframeInterval = 25},
                             &error).isEmpty(),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_source = file.readAll();
}

void TestGrowingFlv::init()
{
    m_path = m_dir.filePath("recording.flv");
    m_writer = std::make_unique<RecordingWriter>(m_source, m_path);
    QVERIFY(m_writer->isValid());
}

void TestGrowingFlv::cleanup()
{
    m_writer.reset();
    QFile::remove(m_path);
}

void TestGrowingFlv::playsOnWhileWritten()
{
    QVERIFY(m_writer->start(10));
    auto movie = Show(m_path);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);

    // The length on the bar is what there is, not what libmpv has read, and
    // grows with it.
    const auto lengthWritten = [&] { return qAbs(movie->duration() - m_writer->writtenSeconds()) < 1.5; };
    QTRY_VERIFY_WITH_TIMEOUT(lengthWritten(), Timeout);
    const double length = movie->duration();
    QTRY_VERIFY2_WITH_TIMEOUT(movie->duration() > length + 2 && lengthWritten(),
                              qPrintable(QStringLiteral("%1 of %2").arg(movie->duration()).arg(m_writer->writtenSeconds())),
                              Timeout);

    // The newest second: on its keyframe, at most a second before.
    const double target = movie->duration() - 1;
    const int framesBefore = movie->framesRendered();
    movie->seek(target);
    int framesThere = -1;
    const auto there = [&] { return movie->position() >= target - 1.1 && movie->position() <= target + 0.5; };
    QTRY_VERIFY2_WITH_TIMEOUT((framesThere < 0 && there() && (framesThere = movie->framesRendered(), false))
                                  || (framesThere >= 0 && there() && movie->framesRendered() > framesThere),
                              qPrintable(QStringLiteral("at %1, %2 wanted").arg(movie->position()).arg(target)), Timeout);
    QVERIFY(movie->framesRendered() > framesBefore);

    // It catches up with the writer, and plays on past what was there at the
    // seek, waiting for the writer each time, never ahead of it.
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > m_writer->writtenSeconds() - 1.5, Timeout);
    const double landed = movie->position();
    QElapsedTimer playing;
    playing.start();
    while (movie->position() < landed + 8) {
        QVERIFY2(playing.elapsed() < 30000, qPrintable(QString::number(movie->position())));
        QVERIFY(movie->message().isEmpty());
        QVERIFY(!movie->player().isAtEnd());
        QVERIFY2(movie->position() <= m_writer->writtenSeconds() + 0.5,
                 qPrintable(QStringLiteral("%1 with %2 written").arg(movie->position()).arg(m_writer->writtenSeconds())));
        QTest::qWait(100);
    }
    QVERIFY(movie->duration() >= movie->position());

    // The writer stops: 15 s without growth, then the movie's normal end.
    m_writer->stop();
    QElapsedTimer stopped;
    stopped.start();
    QTRY_VERIFY_WITH_TIMEOUT(movie->player().isAtEnd() || !movie->message().isEmpty(), 40000);
    QVERIFY2(movie->message().isEmpty(), qPrintable(movie->message()));
    QVERIFY2(stopped.elapsed() >= 14000, qPrintable(QString::number(stopped.elapsed())));
    QVERIFY2(movie->position() > m_writer->writtenSeconds() - 1.5,
             qPrintable(QStringLiteral("ended at %1 of %2").arg(movie->position()).arg(m_writer->writtenSeconds())));
}

// Played from its start, never sought: a writer that holds back for longer
// than libmpv's own read would wait is waited for all the same.
void TestGrowingFlv::waitsForAWriterThatPauses()
{
    QVERIFY(m_writer->start(3));
    auto movie = Show(m_path);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0 && movie->position() > 1, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->duration() > 4, Timeout);
    m_writer->pause();
    const double written = m_writer->writtenSeconds();
    // Caught up with the writer, and held there.
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > written - 1.5, Timeout);
    QTest::qWait(6000);
    QVERIFY2(movie->message().isEmpty(), qPrintable(movie->message()));
    QVERIFY(!movie->player().isAtEnd());
    QVERIFY(!movie->isPaused());
    m_writer->resume();
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > written + 3, Timeout);
    QVERIFY(movie->message().isEmpty());
}

void TestGrowingFlv::cutShorterEnds()
{
    QVERIFY(m_writer->start(10));
    auto movie = Show(m_path);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0 && movie->duration() > 9.5, Timeout);
    movie->seek(movie->duration() - 1);
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 8, Timeout);
    QTest::qWait(1000);
    // Cut behind where it plays, as a writer starting the file again does.
    QVERIFY(m_writer->truncate(m_writer->size() / 2));
    // At once, not after a wait for the file to grow.
    QTRY_VERIFY_WITH_TIMEOUT(movie->player().isAtEnd() || !movie->message().isEmpty(), 10000);
    QVERIFY2(movie->message().isEmpty(), qPrintable(movie->message()));
}

QTEST_MAIN(TestGrowingFlv)
#include "tst_growingflv.moc"
