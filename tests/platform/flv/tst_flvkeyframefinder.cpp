#include "flvbytes.h"
#include "platform/flv/flvkeyframefinder.h"
#include "platform/flv/flvkeyframesearch.h"
#include "platform/net/httprangereader.h"
#include "support/scopedvariable.h"
#include "support/testhttpserver.h"

#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace FlvBytes;

namespace {

// Serves one file on 127.0.0.1, answering "Range: bytes=N-M" with 206 unless
// told to ignore ranges.
TestHttpReply MovieFile(QByteArray body, bool ranges)
{
    return {.bodies = {std::move(body)},
            .ranges = ranges ? TestHttpReply::Ranges::Honour : TestHttpReply::Ranges::Ignore};
}

std::shared_ptr<HttpRangeReader> Reader(const QString& url)
{
    return std::make_shared<HttpRangeReader>(url);
}

// A server that claims a file of 2^40 bytes while it holds only `file`: ranges
// are answered with that size, and past what it holds as `past` says.
class ClaimingServer {
public:
    static constexpr qint64 Claimed = qint64(1) << 40;
    enum class Past {
        Refused, // 416
        Cut,     // the bytes it holds, then the connection closed
        Held,    // the bytes it holds, then nothing, the connection held open
        Zeros,   // zeros up to the claimed size, as a sparse file would give
    };

    ClaimingServer(QByteArray file, Past past) : m_file(std::move(file)), m_past(past)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/movie.flv").arg(m_server.serverPort()); }
    const QList<std::pair<qint64, qint64>>& ranges() const { return m_ranges; }

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& head = m_heads[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        static const QRegularExpression pattern("Range: bytes=(\\d+)-(\\d*)");
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(head));
        const qint64 first = match.captured(1).toLongLong();
        const qint64 last = match.captured(2).isEmpty() ? Claimed - 1 : match.captured(2).toLongLong();
        m_ranges.append({first, last});
        QByteArray answer;
        if (m_past == Past::Refused && first >= m_file.size()) {
            answer = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(Claimed)
                     + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            answer = "HTTP/1.1 206 Partial Content\r\nAccept-Ranges: bytes\r\nContent-Range: bytes "
                     + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(Claimed)
                     + "\r\nContent-Length: " + QByteArray::number(last - first + 1) + "\r\nConnection: close\r\n\r\n";
            answer += m_file.mid(first, last - first + 1);
            // A few megabytes at most, more than any read the finder asks for.
            const qint64 missing = std::min<qint64>(last + 1 - std::max<qint64>(first, m_file.size()), 8 << 20);
            if (m_past == Past::Zeros && missing > 0)
                answer += QByteArray(missing, '\0');
        }
        socket->write(answer);
        if (m_past != Past::Held)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_file;
    Past m_past;
    QHash<QTcpSocket*, QByteArray> m_heads;
    QList<std::pair<qint64, qint64>> m_ranges;
};

} // namespace

// Finding a keyframe in an FLV on a web server with byte range requests, and
// giving way to libmpv's own seek where that cannot work.
class TestFlvKeyframeFinder : public QObject {
    Q_OBJECT

private slots:
    void findsKeyframe();
    void failureAnswersOnlyItsSearch_data();
    void failureAnswersOnlyItsSearch();
    void findsKeyframeLargerThanAStep();
    void keepsHeaderInMemory();
    void readsLargeHeaderOn();
    void readsHeaderOnInGrowingSteps();
    void readsEndByTheirDeadline_data();
    void readsEndByTheirDeadline();
    void goingEndsTheHeaderRead();
    void givesWay_data();
    void givesWay();
    void claimsThatMakeNoSense_data();
    void claimsThatMakeNoSense();
    void sizeFarBeyondTheFile_data();
    void sizeFarBeyondTheFile();
    void appliesToHttpAndHttps_data();
    void appliesToHttpAndHttps();
};

void TestFlvKeyframeFinder::findsKeyframe()
{
    const Movie movie = MakeMovie(60000, 2000, 3000, -1, 1000);
    TestHttpServer server(MovieFile(movie.bytes, true));
    FlvKeyframeFinder finder(Reader(server.url("movie.flv")));
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QSignalSpy failed(&finder, &FlvKeyframeFinder::failed);
    // Sought at once, before the header has come.
    finder.find(47.5, 60);
    QVERIFY(found.wait(10000));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(found.first().at(0).toLongLong(), movie.keyframeFor(1000 + 47500).offset);
    // In the movie's time, which libmpv counts from the first tag.
    QCOMPARE(found.first().at(1).toDouble(), 46.0);
    QCOMPARE(finder.startSeconds(), 1.0);
    QVERIFY(server.requests().size() <= 4);

    // A second search replaces the first, which never answers.
    finder.find(10.5, 60);
    finder.find(20.5, 60);
    QVERIFY(found.wait(10000));
    // The first search's aborted read has ended without a word; whatever it
    // left queued runs now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.last().at(0).toLongLong(), movie.keyframeFor(1000 + 20500).offset);
    QVERIFY(finder.isUsable());
}

void TestFlvKeyframeFinder::failureAnswersOnlyItsSearch_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("replaced by a search") << false;
    QTest::newRow("cancelled, then a search") << true;
}

// A search that cannot start (no length yet) answers later, as every search
// does; by then another may stand in its place, which the answer is not for.
void TestFlvKeyframeFinder::failureAnswersOnlyItsSearch()
{
    QFETCH(bool, cancelled);

    const Movie movie = MakeMovie(10000, 2000);
    TestHttpServer server(MovieFile(movie.bytes, true));
    FlvKeyframeFinder finder(Reader(server.url("movie.flv")));
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QSignalSpy failed(&finder, &FlvKeyframeFinder::failed);
    finder.find(5, std::numeric_limits<double>::quiet_NaN());
    if (cancelled)
        finder.cancel();
    finder.find(5, 10);
    QVERIFY(found.wait(10000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 0);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().at(0).toLongLong(), movie.keyframeFor(5000).offset);
}

// A screencast: a 612 KB keyframe every 10 s and little between them, 74 kB/s
// on average, so the first reads around the target fall inside one keyframe.
void TestFlvKeyframeFinder::findsKeyframeLargerThanAStep()
{
    const Movie movie = MakeMovie(60000, 10000, 100, -1, 0, 612 * 1024);
    TestHttpServer server(MovieFile(movie.bytes, true));
    FlvKeyframeFinder finder(Reader(server.url("movie.flv")));
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QSignalSpy failed(&finder, &FlvKeyframeFinder::failed);
    finder.find(47.5, 60);
    QVERIFY(failed.isEmpty());
    QVERIFY(found.wait(20000));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(found.first().at(0).toLongLong(), movie.keyframeFor(47500).offset);
    QCOMPARE(found.first().at(1).toDouble(), 40.0);
    // Not the whole file read on the way.
    qint64 asked = 0;
    for (const TestHttpRequest& request : server.requests()) {
        const QList<QByteArray> range = request.range.mid(6).split('-');
        asked += range.at(1).toLongLong() - range.at(0).toLongLong() + 1;
    }
    QVERIFY2(asked < movie.bytes.size(), qPrintable(QString::number(asked)));
}

void TestFlvKeyframeFinder::keepsHeaderInMemory()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const ScopedVariable tmpdir("TMPDIR", QFile::encodeName(temporary.path()), true);
    const Movie movie = MakeMovie(10000, 2000);
    TestHttpServer server(MovieFile(movie.bytes, true));
    FlvKeyframeFinder finder(Reader(server.url("movie.flv")));
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    finder.find(5, 10);
    QVERIFY(found.wait(10000));
    QCOMPARE(finder.headerBytes(), movie.bytes.first(movie.mediaOffset));
    // Nothing on disk that a killed Korvalo would leave behind.
    QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// An HD recording: the sound's codec configuration comes after a first
// picture larger than the first read, and the header read goes on to it.
void TestFlvKeyframeFinder::readsLargeHeaderOn()
{
    const Movie movie = MakeMovie(10000, 2000, 60000);
    const QByteArray sound = AacConfiguration();
    const qsizetype soundAt = movie.bytes.left(movie.mediaOffset).indexOf(sound);
    QVERIFY(soundAt > 0);
    const auto size = [&](qint64 at) {
        return 11 + ((quint8(movie.bytes[at + 1]) << 16) | (quint8(movie.bytes[at + 2]) << 8) | quint8(movie.bytes[at + 3])) + 4;
    };
    qint64 picture = movie.mediaOffset;
    while (movie.bytes[picture] != 9)
        picture += size(picture);
    const qint64 pictureEnd = picture + size(picture);
    QVERIFY(pictureEnd > 32 * 1024);
    QByteArray bytes = movie.bytes;
    bytes.insert(pictureEnd, sound);
    bytes.remove(soundAt, sound.size());

    TestHttpServer server(MovieFile(bytes, true));
    FlvKeyframeFinder finder(Reader(server.url("movie.flv")));
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QSignalSpy failed(&finder, &FlvKeyframeFinder::failed);
    finder.find(5, 10);
    QVERIFY(found.wait(10000));
    QCOMPARE(failed.size(), 0);
    QVERIFY(finder.isUsable());
    QVERIFY(finder.headerBytes().contains(sound));
    // A keyframe's tag where it was found.
    const qint64 offset = found.first().at(0).toLongLong();
    QCOMPARE(int(bytes[offset]), 9);
    QCOMPARE(quint8(bytes[offset + 11]) >> 4, 1);
    // The header was read on from where the first read ended.
    QCOMPARE(server.requests().at(1).range.left(12), QByteArray("bytes=32768-"));
}

// The file announces pictures but starts with 5 MB of sound, all in its first
// second: the header is read on to its bound in a few requests, not 32 KB at a time.
void TestFlvKeyframeFinder::readsHeaderOnInGrowingSteps()
{
    QByteArray bytes = FileHeader() + Metadata(false) + AacConfiguration();
    for (int i = 0; bytes.size() < 5 << 20; ++i)
        bytes += Tag(8, i / 2, "\xaf\x01" + QByteArray(4000, 's'));
    TestHttpServer server(MovieFile(bytes, true));
    FlvKeyframeFinder finder(Reader(server.url("movie.flv")));
    QTRY_VERIFY_WITH_TIMEOUT(!finder.headerBytes().isEmpty(), 30000);
    QVERIFY2(server.requests().size() <= 8, qPrintable(QString::number(server.requests().size())));
    QCOMPARE(server.requests().last().range, QByteArray("bytes=2097152-4194303"));
}

void TestFlvKeyframeFinder::readsEndByTheirDeadline_data()
{
    QTest::addColumn<int>("dripBytes"); // every 50 ms
    QTest::addColumn<bool>("usable");

    // 32 KB of header would take 27 minutes.
    QTest::newRow("header") << 1 << false;
    // The header comes in half a second; a read around the target, of
    // megabytes, would take most of a minute.
    QTest::newRow("search") << 4096 << true;
}

// A server that drips its bytes never lets a read stall, yet every read ends
// by its deadline and the seek gets its answer.
void TestFlvKeyframeFinder::readsEndByTheirDeadline()
{
    QFETCH(int, dripBytes);
    QFETCH(bool, usable);

    // 1.5 MB a second: reads around a guess are as large as a read may be.
    const Movie movie = MakeMovie(20000, 2000, 60000);
    TestHttpReply reply = MovieFile(movie.bytes, true);
    reply.dripBytes = dripBytes;
    reply.dripMs = 50;
    TestHttpServer server(reply);
    FlvKeyframeFinder finder(Reader(server.url("movie.flv")));
    QSignalSpy failed(&finder, &FlvKeyframeFinder::failed);
    finder.find(13.5, 20);
    QVERIFY(failed.wait(40000));
    QCOMPARE(finder.isUsable(), usable);
}

// The header read is cancelled when the finder goes, however slowly the
// server sends it: nothing is left reading.
void TestFlvKeyframeFinder::goingEndsTheHeaderRead()
{
    TestHttpReply reply = MovieFile(MakeMovie(10000, 2000).bytes, true);
    reply.dripBytes = 1;
    reply.dripMs = 50;
    TestHttpServer server(reply);
    auto reader = Reader(server.url("movie.flv"));
    const std::weak_ptr<HttpRangeReader> left = reader;
    auto finder = std::make_unique<FlvKeyframeFinder>(std::move(reader));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
    finder.reset();
    // Well before the header read's own deadline.
    QTRY_VERIFY_WITH_TIMEOUT(left.expired(), 10000);
}

void TestFlvKeyframeFinder::givesWay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ranges");

    const QByteArray movie = MakeMovie(10000, 2000).bytes;
    QTest::newRow("server ignores ranges") << movie << false;
    QByteArray indexed = movie;
    indexed.replace(13, Metadata(false).size(), Metadata(true));
    QTest::newRow("keyframe index") << indexed << true;
    QTest::newRow("not FLV") << QByteArray("\x00\x00\x00\x20" "ftypisom", 12) + QByteArray(100000, 'm') << true;
}

void TestFlvKeyframeFinder::givesWay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ranges);

    TestHttpServer server(MovieFile(bytes, ranges));
    FlvKeyframeFinder finder(Reader(server.url("movie.flv")));
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QSignalSpy failed(&finder, &FlvKeyframeFinder::failed);
    finder.find(5, 10);
    QVERIFY(failed.wait(10000));
    QCOMPARE(found.size(), 0);
    QVERIFY(!finder.isUsable());
    // Later seeks go straight to libmpv.
    finder.find(6, 10);
    QVERIFY(failed.wait(1000));
    QCOMPARE(server.requests().size(), 1);
}

void TestFlvKeyframeFinder::claimsThatMakeNoSense_data()
{
    QTest::addColumn<QByteArray>("contentRange"); // empty: the true one
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("durationSeconds");
    QTest::addColumn<bool>("usable");

    const QByteArray header = "bytes 0-32767/";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("2^40 bytes in a minute") << header + "1099511627776" << 47.5 << 60.0 << false;
    // Guessed from the header's tags: a read around the target.
    QTest::newRow("2^40 bytes in 15 s") << header + "1099511627776" << 10.0 << 15.0 << false;
    QTest::newRow("INT64_MAX bytes") << header + "9223372036854775807" << 47.5 << 60.0 << false;
    QTest::newRow("more bytes than 64 bits hold") << header + "99999999999999999999999" << 47.5 << 60.0 << false;
    QTest::newRow("fewer bytes than the header") << header + "100" << 47.5 << 60.0 << false;
    QTest::newRow("NaN duration") << QByteArray() << 47.5 << nan << true;
    QTest::newRow("infinite duration") << QByteArray() << 47.5 << infinity << true;
    QTest::newRow("duration past FLV's times") << QByteArray() << 47.5 << 1e300 << false;
    QTest::newRow("NaN target") << QByteArray() << nan << 60.0 << true;
}

// A server claiming a size, or a file claiming a duration, that makes no
// sense: no read asks for more than a few megabytes, and the seek is left to
// libmpv.
void TestFlvKeyframeFinder::claimsThatMakeNoSense()
{
    QFETCH(QByteArray, contentRange);
    QFETCH(double, seconds);
    QFETCH(double, durationSeconds);
    QFETCH(bool, usable);

    const Movie movie = MakeMovie(60000, 2000, 3000);
    TestHttpReply reply = MovieFile(movie.bytes, true);
    reply.contentRange = contentRange;
    TestHttpServer server(reply);
    FlvKeyframeFinder finder(Reader(server.url("movie.flv")));
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QSignalSpy failed(&finder, &FlvKeyframeFinder::failed);
    // Every read asked spans a few megabytes at most.
    const auto checkRanges = [&server] {
        static const QRegularExpression pattern("^bytes=(\\d+)-(\\d+)$");
        for (const TestHttpRequest& request : server.requests()) {
            const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(request.range));
            QVERIFY2(match.hasMatch(), request.range.constData());
            const qint64 span = match.captured(2).toLongLong() - match.captured(1).toLongLong() + 1;
            QVERIFY2(span <= FlvKeyframeSearch::MostBytesPerRead, request.range.constData());
        }
    };
    finder.find(seconds, durationSeconds);
    QVERIFY(failed.wait(10000));
    checkRanges();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(found.size(), 0);
    QCOMPARE(finder.isUsable(), usable);
    // A sound duration next: a sound file is searched as ever; one whose size
    // makes no sense goes straight to libmpv.
    finder.find(47.5, 60);
    if (usable) {
        QVERIFY(found.wait(10000));
        QCOMPARE(found.first().at(0).toLongLong(), movie.keyframeFor(47500).offset);
    } else {
        QVERIFY(failed.wait(10000));
        QCOMPARE(found.size(), 0);
        // Only the header was read: nothing was searched.
        QCOMPARE(server.requests().size(), 1);
    }
    checkRanges();
}

Q_DECLARE_METATYPE(ClaimingServer::Past)

void TestFlvKeyframeFinder::sizeFarBeyondTheFile_data()
{
    QTest::addColumn<ClaimingServer::Past>("past");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("refused") << ClaimingServer::Past::Refused << true;
    QTest::newRow("cut") << ClaimingServer::Past::Cut << true;
    QTest::newRow("held") << ClaimingServer::Past::Held << true;
    QTest::newRow("zeros") << ClaimingServer::Past::Zeros << false;
}

// A server claiming 2^40 bytes for a file of a few: with a length long enough
// for that size to make sense, a far seek reads where nothing is. Each way the
// server has of answering there ends in a clear answer, in bounded time: libmpv
// seeks, which ends at the true end of the file, or, where the server sends
// what is no FLV, the place cannot be reached at all (libmpv would read through
// it for ever).
void TestFlvKeyframeFinder::sizeFarBeyondTheFile()
{
    QFETCH(ClaimingServer::Past, past);
    QFETCH(bool, reachable);

    const Movie movie = MakeMovie(20000, 2000);
    ClaimingServer server(movie.bytes, past);
    FlvKeyframeFinder finder(Reader(server.url()));
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QSignalSpy failed(&finder, &FlvKeyframeFinder::failed);
    QSignalSpy unreachable(&finder, &FlvKeyframeFinder::unreachable);
    // 2^40 bytes in 10 days.
    finder.find(700000, 864000);
    QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty() || !unreachable.isEmpty() || !found.isEmpty(); }, 30000));
    QCOMPARE(found.size(), 0);
    QCOMPARE(failed.size(), reachable ? 1 : 0);
    QCOMPARE(unreachable.size(), reachable ? 0 : 1);
    for (const auto& [first, last] : server.ranges())
        QVERIFY2(last - first < FlvKeyframeSearch::MostBytesPerRead,
                 qPrintable(QStringLiteral("%1-%2").arg(first).arg(last)));
    // Later seeks there go straight to libmpv, or fail at once.
    finder.find(700000, 864000);
    QVERIFY(QTest::qWaitFor([&] { return failed.size() + unreachable.size() == 2; }, 30000));
}

void TestFlvKeyframeFinder::appliesToHttpAndHttps_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("applies");
    QTest::newRow("http") << "http://example.com/a.flv" << true;
    QTest::newRow("upper-case http") << "HTTP://example.com/a.flv" << true;
    // Read by Korvalo's own reader, which checks the certificate.
    QTest::newRow("https") << "https://example.com/a.flv" << true;
    QTest::newRow("http with a space") << "http://example.com/a b.flv" << true;
    QTest::newRow("ftp") << "ftp://example.com/a.flv" << false;
    QTest::newRow("rtmp") << "rtmp://example.com/vod/a.flv" << false;
    QTest::newRow("local file") << "/tmp/a.flv" << false;
}

void TestFlvKeyframeFinder::appliesToHttpAndHttps()
{
    QFETCH(QString, location);
    QFETCH(bool, applies);
    QCOMPARE(FlvKeyframeFinder::Applies(location), applies);
}

QTEST_MAIN(TestFlvKeyframeFinder)
#include "tst_flvkeyframefinder.moc"
