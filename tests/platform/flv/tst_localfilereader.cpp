#include "platform/flv/localfilereader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A read's wait at the end of a file that grows: short, so the tests are.
constexpr std::chrono::milliseconds Wait = 1500ms;

QByteArray Counting(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

void Append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Everything a stream gives, read in reads of `most`, and how long it took.
struct ReadOut {
    QByteArray bytes;
    qint64 last = 0; // what the last read returned
    qint64 largest = 0;
    qint64 ms = 0;
};

ReadOut ReadAll(ByteRangeStream& stream, qint64 most = 1 << 30)
{
    ReadOut out;
    QElapsedTimer clock;
    clock.start();
    QByteArray buffer(std::min<qint64>(most, 8 << 20), Qt::Uninitialized);
    for (;;) {
        out.last = stream.read(buffer.data(), buffer.size());
        if (out.last <= 0)
            break;
        out.largest = std::max(out.largest, out.last);
        out.bytes += buffer.first(out.last);
    }
    out.ms = clock.elapsed();
    return out;
}

} // namespace

// A local file read by byte ranges, safely while it grows or shrinks: no read
// past its size, a read to the end waiting while the file grows and no longer.
class TestLocalFileReader : public QObject {
    Q_OBJECT

private slots:
    void init();

    void readsRanges_data();
    void readsRanges();
    void wholeFileEndsAtOnce();
    void readToTheEndWaitsWhileTheFileGrows();
    void boundedReadNeverWaits();
    void cutShorterEndsTheWait();
    void cancelEndsTheWait();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();

private:
    QString m_path;
    QTemporaryDir m_dir;
};

void TestLocalFileReader::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath("movie.flv");
    QFile::remove(m_path);
}

void TestLocalFileReader::readsRanges_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<qint64>("most");
    constexpr qint64 size = 3 << 20;
    QTest::newRow("whole file") << qint64(0) << qint64(-1) << qint64(64 << 10);
    QTest::newRow("middle") << qint64(12345) << qint64(67890) << qint64(1000);
    QTest::newRow("bound past the end") << size - 100 << size + 5000 << qint64(64 << 10);
    QTest::newRow("from past the end") << size + 10 << qint64(-1) << qint64(64 << 10);
    // Asked for 8 MB at once: a megabyte at most each time.
    QTest::newRow("large reads") << qint64(0) << qint64(-1) << qint64(8 << 20);
}

void TestLocalFileReader::readsRanges()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(qint64, most);
    const QByteArray file = Counting(3 << 20);
    Append(m_path, file);
    LocalFileReader reader(QFile::encodeName(m_path), Wait);
    QCOMPARE(reader.size(), file.size());
    QCOMPARE(reader.honoursRanges(), std::optional<bool>(true));
    const std::unique_ptr<ByteRangeStream> stream = reader.openRange(from, to);
    QVERIFY(stream->waitForAnswer());
    const ReadOut out = ReadAll(*stream, most);
    QCOMPARE(out.last, 0);
    QCOMPARE(out.bytes, file.mid(from, to < 0 ? -1 : to - from));
    QVERIFY2(out.largest <= LocalFileReader::MostBytesPerRead, qPrintable(QString::number(out.largest)));
    QCOMPARE(stream->position(), std::max<qint64>(from, from + out.bytes.size()));
}

// A file nobody writes ends where it ends: no wait at its end.
void TestLocalFileReader::wholeFileEndsAtOnce()
{
    Append(m_path, Counting(5000));
    LocalFileReader reader(QFile::encodeName(m_path), 60s);
    const std::unique_ptr<ByteRangeStream> stream = reader.openRange(0);
    const ReadOut out = ReadAll(*stream);
    QCOMPARE(out.bytes.size(), 5000);
    QVERIFY2(out.ms < 30000, qPrintable(QString::number(out.ms)));
    QVERIFY(!reader.isGrowing());
}

// A read at the end of a file that grew waits for more and takes it; once the
// file has not grown for the wait, the stream ends.
void TestLocalFileReader::readToTheEndWaitsWhileTheFileGrows()
{
    const QByteArray file = Counting(30000);
    Append(m_path, file.first(10000));
    LocalFileReader reader(QFile::encodeName(m_path), Wait);
    Append(m_path, file.sliced(10000, 10000));
    QCOMPARE(reader.size(), 20000);
    QVERIFY(reader.isGrowing());

    const std::unique_ptr<ByteRangeStream> stream = reader.openRange(0);
    QElapsedTimer clock;
    clock.start();
    auto reading = std::async(std::launch::async, [&] { return ReadAll(*stream); });
    // Written while the read waits at the end.
    QTRY_COMPARE(stream->position(), 20000);
    QThread::msleep(300);
    const qint64 lastWrite = clock.elapsed();
    Append(m_path, file.sliced(20000));
    const ReadOut out = reading.get();
    QCOMPARE(out.last, 0);
    QCOMPARE(out.bytes, file);
    // Ended by the wait after the last growth seen, not before.
    QVERIFY2(clock.elapsed() >= lastWrite + Wait.count() - 50, qPrintable(QString::number(clock.elapsed() - lastWrite)));
    QVERIFY(!reader.isGrowing());
}

// The keyframe search reads bounded ranges, which end at the file's end as it is.
void TestLocalFileReader::boundedReadNeverWaits()
{
    Append(m_path, Counting(1000));
    LocalFileReader reader(QFile::encodeName(m_path), 60s);
    Append(m_path, Counting(1000));
    QCOMPARE(reader.size(), 2000);
    QVERIFY(reader.isGrowing());
    const std::unique_ptr<ByteRangeStream> stream = reader.openRange(1500, 4000);
    const ReadOut out = ReadAll(*stream);
    QCOMPARE(out.bytes.size(), 500);
    QVERIFY2(out.ms < 30000, qPrintable(QString::number(out.ms)));
}

// A file cut shorter while read ends its stream at once, where it now ends.
void TestLocalFileReader::cutShorterEndsTheWait()
{
    Append(m_path, Counting(1000));
    LocalFileReader reader(QFile::encodeName(m_path), 60s);
    Append(m_path, Counting(9000));
    QCOMPARE(reader.size(), 10000);
    const std::unique_ptr<ByteRangeStream> stream = reader.openRange(0);
    auto reading = std::async(std::launch::async, [&] { return ReadAll(*stream); });
    QTRY_COMPARE(stream->position(), 10000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QFile::resize(m_path, 4000));
    QCOMPARE(reading.wait_for(30s), std::future_status::ready);
    QCOMPARE(reading.get().last, 0);
    QVERIFY(!reader.isGrowing());
    // A stream placed past the new end reads nothing from there.
    const std::unique_ptr<ByteRangeStream> later = reader.openRange(6000);
    QCOMPARE(ReadAll(*later).bytes.size(), 0);
}

void TestLocalFileReader::cancelEndsTheWait()
{
    Append(m_path, Counting(1000));
    LocalFileReader reader(QFile::encodeName(m_path), 60s);
    Append(m_path, Counting(1000));
    QVERIFY(reader.size() == 2000 && reader.isGrowing());
    const std::unique_ptr<ByteRangeStream> stream = reader.openRange(2000);
    auto reading = std::async(std::launch::async, [&] { return ReadAll(*stream); });
    QCOMPARE(reading.wait_for(300ms), std::future_status::timeout);
    stream->cancel();
    QCOMPARE(reading.wait_for(30s), std::future_status::ready);
    QCOMPARE(reading.get().last, -1);
    QVERIFY(stream->isCancelled());
    QVERIFY(!stream->seek(0));
}

void TestLocalFileReader::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.flv";
    QTest::newRow("folder") << ".";
    QTest::newRow("pipe") << "pipe.flv";
    QTest::newRow("device") << "/dev/zero";
}

void TestLocalFileReader::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, name);
    const QString path = name.startsWith('/') ? name : m_dir.filePath(name);
    if (name == "pipe.flv") {
        QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    LocalFileReader reader(QFile::encodeName(path), Wait);
    QCOMPARE(reader.size(), -1);
    QCOMPARE(reader.honoursRanges(), std::optional<bool>(false));
    const std::unique_ptr<ByteRangeStream> stream = reader.openRange(0);
    QVERIFY(!stream->waitForAnswer());
    char byte = 0;
    QCOMPARE(stream->read(&byte, 1), -1);
    QVERIFY(!stream->failure().isEmpty());
}

QTEST_GUILESS_MAIN(TestLocalFileReader)
#include "tst_localfilereader.moc"
