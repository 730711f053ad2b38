#include "platform/net/httprangereader.h"
#include "platform/net/httprangestream.h"
#include "platform/net/networkthread.h"
#include "support/testhttpserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <future>

using namespace std::chrono_literals;
Q_DECLARE_METATYPE(TestHttpReply)

namespace {

constexpr int Timeout = 15000;

int Threads()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Sockets, pipes and files; each listed as a link, a socket's to nowhere.
int Descriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

// Bytes whose every range differs from its neighbours'.
QByteArray Bytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) % 253);
    return bytes;
}

// Runs `work` on a thread of its own, as libmpv's threads read, while this
// thread's event loop serves the test server.
template <typename Work>
auto OffThread(Work work)
{
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

struct Read {
    QByteArray bytes;
    bool failed = false;
    QString failure;
    QString shownReason;
};

// Everything the stream gives up to its end or failure.
Read ReadAll(HttpRangeStream& stream, qint64 most = 1LL << 30)
{
    Read read;
    QByteArray buffer(100000, Qt::Uninitialized);
    while (read.bytes.size() < most) {
        const qint64 count = stream.read(buffer.data(), std::min<qint64>(buffer.size(), most - read.bytes.size()));
        if (count < 0) {
            read.failed = true;
            break;
        }
        if (count == 0)
            break;
        read.bytes += buffer.left(count);
    }
    read.failure = stream.failure();
    read.shownReason = stream.shownReason();
    return read;
}

Read ReadRange(const HttpRangeReader& reader, qint64 from, qint64 to = -1)
{
    return OffThread([&] {
        const std::unique_ptr<HttpRangeStream> stream = reader.open(from, to);
        return ReadAll(*stream);
    });
}

} // namespace

// The network reader under libmpv and the keyframe search: byte ranges of one
// address, bounded in time and memory, and no byte it cannot vouch for.
class TestHttpRangeReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsRanges_data();
    void readsRanges();
    void sameAddressForEveryRequest();
    void refusesWrongAnswers_data();
    void refusesWrongAnswers();
    void followsRedirectsToHttpOnly_data();
    void followsRedirectsToHttpOnly();
    void resumesDroppedConnectionOnce_data();
    void resumesDroppedConnectionOnce();
    void stallFails_data();
    void stallFails();
    void cancelEndsReadAtOnce();
    void holdsLittleOfAnEndlessBody_data();
    void holdsLittleOfAnEndlessBody();
    void seeksWithAndWithoutRanges();
    void seekWithoutRangesFailsAtOnce();
    void manySeeksLeaveNoConnectionBehind();
    void droppedRequestClosesItsConnection();
    void finishedRequestsShareConnection();
    void appliesToHttpOnly_data();
    void appliesToHttpOnly();

private:
    int m_threads = 0;
};

void TestHttpRangeReader::initTestCase()
{
    // The network thread lives as long as the process: there before counting.
    std::promise<void> started;
    OnNetworkThread([&started] { started.set_value(); });
    started.get_future().wait();
}

void TestHttpRangeReader::init()
{
    m_threads = Threads();
}

// A reader gone leaves no thread of its own behind, whatever it met.
void TestHttpRangeReader::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(Threads(), m_threads, Timeout);
}

void TestHttpRangeReader::readsRanges_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QByteArray>("range");
    QTest::newRow("the whole file") << qint64(0) << qint64(-1) << QByteArray("bytes=0-");
    QTest::newRow("from the middle to the end") << qint64(1234567) << qint64(-1) << QByteArray("bytes=1234567-");
    QTest::newRow("a part") << qint64(1000) << qint64(33000) << QByteArray("bytes=1000-32999");
    QTest::newRow("a part past the end") << qint64(2999000) << qint64(4000000) << QByteArray("bytes=2999000-3999999");
}

void TestHttpRangeReader::readsRanges()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QByteArray, range);
    const QByteArray file = Bytes(3000000);
    TestHttpServer server({.bodies = {file}});
    const HttpRangeReader reader(server.url("clip.flv"));
    const Read read = ReadRange(reader, from, to);
    QVERIFY2(!read.failed, qPrintable(read.failure));
    QCOMPARE(read.bytes.size(), (to < 0 ? file.size() : std::min<qint64>(to, file.size())) - from);
    QVERIFY(read.bytes == file.mid(from, read.bytes.size()));
    QCOMPARE(reader.size(), file.size());
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().range, range);
    // Offsets are of the file as stored.
    QCOMPARE(server.requests().first().header("Accept-Encoding"), QByteArray("identity"));
}

void TestHttpRangeReader::sameAddressForEveryRequest()
{
    TestHttpServer server({.bodies = {Bytes(100000)}});
    const HttpRangeReader reader(server.url("a/./b'c%41 d.flv?x=1&y='z'"));
    ReadRange(reader, 0, 100);
    ReadRange(reader, 5000);
    ReadRange(reader, 0);
    QCOMPARE(server.requests().size(), 3);
    for (const TestHttpRequest& request : server.requests())
        QCOMPARE(request.target, server.requests().first().target);
}

void TestHttpRangeReader::refusesWrongAnswers_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<qint64>("from");
    // A read of the whole file from 0 first, as a movie starts.
    QTest::addColumn<bool>("readFirst");

    const QByteArray file = Bytes(200000);
    QTest::newRow("200 to a range past 0") << TestHttpReply{.bodies = {file}, .ranges = TestHttpReply::Ranges::Ignore}
                                           << qint64(1000) << false;
    QTest::newRow("200 to a range past 0, ranges from 0 honoured")
        << TestHttpReply{.bodies = {file}, .ranges = TestHttpReply::Ranges::FromStartOnly} << qint64(1000) << true;
    QTest::newRow("wrong Content-Range") << TestHttpReply{.bodies = {file}, .contentRange = "bytes 0-999/200000"}
                                         << qint64(1000) << false;
    QTest::newRow("size changing between requests") << TestHttpReply{.bodies = {file, file + file}} << qint64(1000)
                                                    << true;
    QTest::newRow("not found") << TestHttpReply{.bodies = {"gone"}, .status = 404} << qint64(0) << false;
    QTest::newRow("compressed") << TestHttpReply{.bodies = {file}, .headers = {{"Content-Encoding", "gzip"}}}
                                << qint64(0) << false;
}

// Wrong answers fail the read: never a byte from the wrong place.
void TestHttpRangeReader::refusesWrongAnswers()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(qint64, from);
    QFETCH(bool, readFirst);
    TestHttpServer server(reply);
    const HttpRangeReader reader(server.url("clip.flv"));
    if (readFirst) {
        const Read first = ReadRange(reader, 0);
        QVERIFY2(!first.failed, qPrintable(first.failure));
        QCOMPARE(first.bytes, reply.bodies.first());
    }
    const Read read = ReadRange(reader, from);
    QVERIFY(read.failed);
    QVERIFY(!read.failure.isEmpty());
    QCOMPARE(read.bytes, QByteArray());
}

void TestHttpRangeReader::followsRedirectsToHttpOnly_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<bool>("plays");
    QTest::newRow("to http") << QByteArray("/clip.flv") << true;
    QTest::newRow("through another redirect") << QByteArray("/again.flv") << true;
    QTest::newRow("to ftp") << QByteArray("ftp://127.0.0.1/clip.flv") << false;
    QTest::newRow("to a file") << QByteArray("file:///etc/passwd") << false;
    QTest::newRow("in a loop") << QByteArray("/loop.flv") << false;
}

void TestHttpRangeReader::followsRedirectsToHttpOnly()
{
    QFETCH(QByteArray, location);
    QFETCH(bool, plays);
    const QByteArray file = Bytes(100000);
    TestHttpServer server({.bodies = {file}});
    server.route("old.flv", {.status = 302, .location = location});
    server.route("again.flv", {.status = 301, .location = "/clip.flv"});
    server.route("loop.flv", {.status = 302, .location = "/old.flv"});
    const HttpRangeReader reader(server.url("old.flv"));
    const Read read = ReadRange(reader, 5000);
    QVERIFY2(read.failed != plays, qPrintable(read.failure));
    QCOMPARE(read.bytes, plays ? file.mid(5000) : QByteArray());
    // Each request asks the same range, wherever it is sent.
    for (const TestHttpRequest& request : server.requests())
        QCOMPARE(request.range, QByteArray("bytes=5000-"));
    QVERIFY(server.requests().size() <= 1 + HttpRangeReader::MostRedirects);
}

void TestHttpRangeReader::resumesDroppedConnectionOnce_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<bool>("readsAll");
    QTest::addColumn<int>("requests");
    const QByteArray file = Bytes(2000000);
    QTest::newRow("dropped once") << TestHttpReply{.bodies = {file}, .closeAt = 700000} << true << 2;
    QTest::newRow("dropped, then again before any byte")
        << TestHttpReply{.bodies = {file}, .closeTimes = 2, .closeEvery = 0} << false << 2;
    // A server that closes connections now and then (idle ones, during a long
    // pause) is read to the end as long as each resumed request brings bytes.
    QTest::newRow("dropped three times, bytes between")
        << TestHttpReply{.bodies = {file}, .closeTimes = 3, .closeEvery = 500000} << true << 4;
}

void TestHttpRangeReader::resumesDroppedConnectionOnce()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(bool, readsAll);
    QFETCH(int, requests);
    const QByteArray file = reply.bodies.front();
    TestHttpServer server(reply);
    const HttpRangeReader reader(server.url("clip.flv"));
    const Read read = ReadRange(reader, 0);
    QCOMPARE(read.failed, !readsAll);
    QVERIFY(read.bytes == file.left(read.bytes.size()));
    if (readsAll)
        QCOMPARE(read.bytes.size(), file.size());
    QCOMPARE(server.requests().size(), requests);
    // Each asked again from where the bytes stopped coming, at most (what was
    // on the way when the connection dropped is asked for again).
    static const QRegularExpression resumed("^bytes=(\\d+)-$");
    qint64 before = 0;
    for (qsizetype i = 1; i < server.requests().size(); ++i) {
        const QRegularExpressionMatch match = resumed.match(QString::fromLatin1(server.requests().at(i).range));
        QVERIFY2(match.hasMatch(), server.requests().at(i).range.constData());
        const qint64 from = match.captured(1).toLongLong();
        QVERIFY(from >= before && from <= read.bytes.size());
        before = from;
    }
}

void TestHttpRangeReader::stallFails_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<int>("before");
    const QByteArray file = Bytes(100000);
    QTest::newRow("no answer") << TestHttpReply{.bodies = {file}, .silent = true} << 0;
    QTest::newRow("nothing after the header") << TestHttpReply{.bodies = {file}, .hangAfter = 0} << 0;
    QTest::newRow("nothing after 1000 bytes") << TestHttpReply{.bodies = {file}, .hangAfter = 1000} << 1000;
}

void TestHttpRangeReader::stallFails()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(int, before);
    TestHttpServer server(reply);
    // Connecting and the bytes before the stall have the reader's own
    // patience, however loaded the machine; only the stalled read is short.
    const HttpRangeReader reader(server.url("clip.flv"));
    const std::unique_ptr<HttpRangeStream> stream = reader.open(0);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, Timeout);
    const Read read = OffThread([&] {
        const QByteArray first = ReadAll(*stream, before).bytes;
        stream->setStallTimeout(500ms);
        Read rest = ReadAll(*stream);
        rest.bytes.prepend(first);
        return rest;
    });
    QVERIFY(read.failed);
    QVERIFY2(read.failure.contains("nothing"), qPrintable(read.failure));
    QCOMPARE(read.bytes, reply.bodies.first().left(before));
}

void TestHttpRangeReader::cancelEndsReadAtOnce()
{
    TestHttpServer server({.silent = true});
    const HttpRangeReader reader(server.url("clip.flv"));
    const std::shared_ptr<HttpRangeStream> stream = reader.open(0);
    QElapsedTimer clock;
    clock.start();
    auto read = std::async(std::launch::async, [stream] {
        char byte = 0;
        return stream->read(&byte, 1);
    });
    QTest::qWait(200);
    stream->cancel();
    while (read.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCOMPARE(read.get(), qint64(-1));
    // Long before the stall timeout.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(stream->failure().isEmpty());
}

void TestHttpRangeReader::holdsLittleOfAnEndlessBody_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("to the connection's end") << false;
    QTest::newRow("chunked") << true;
}

void TestHttpRangeReader::holdsLittleOfAnEndlessBody()
{
    QFETCH(bool, chunked);
    TestHttpServer server({.bodies = {"FLV"}, .ranges = TestHttpReply::Ranges::Ignore, .chunked = chunked,
                           .endless = TestHttpReply::Repeat(QByteArray(64 * 1024, '\0'))});
    const HttpRangeReader reader(server.url("endless.flv"));
    const std::unique_ptr<HttpRangeStream> stream = reader.open(0);
    const Read first = OffThread([&] { return ReadAll(*stream, 3); });
    QCOMPARE(first.bytes, QByteArray("FLV"));
    // Nobody reads on: the server is held back by what the reader holds and
    // the sockets' buffers, a few megabytes.
    QTest::qWait(1000);
    const qint64 sent = server.bodyBytesSent();
    QVERIFY2(sent < 24 * 1024 * 1024, qPrintable(QString::number(sent)));
    QTest::qWait(500);
    QVERIFY2(server.bodyBytesSent() - sent < 1024 * 1024, qPrintable(QString::number(server.bodyBytesSent())));
}

void TestHttpRangeReader::seeksWithAndWithoutRanges()
{
    const QByteArray file = Bytes(5000000);
    for (const TestHttpReply::Ranges ranges : {TestHttpReply::Ranges::Honour, TestHttpReply::Ranges::Ignore}) {
        TestHttpServer server({.bodies = {file}, .ranges = ranges});
        const HttpRangeReader reader(server.url("clip.flv"));
        const std::unique_ptr<HttpRangeStream> stream = reader.open(0);
        const bool honoured = ranges == TestHttpReply::Ranges::Honour;
        struct Seen {
            QByteArray start, there, back;
            bool seekedThere = false, seekedBack = false, ranges = false;
        };
        QCOMPARE(reader.honoursRanges(), std::nullopt);
        const Seen seen = OffThread([&] {
            Seen seen;
            seen.start = ReadAll(*stream, 10).bytes;
            seen.seekedThere = stream->seek(3000000);
            seen.there = ReadAll(*stream, 10).bytes;
            seen.seekedBack = stream->seek(5);
            if (seen.seekedBack)
                seen.back = ReadAll(*stream, 10).bytes;
            seen.ranges = stream->honoursRanges();
            return seen;
        });
        QCOMPARE(seen.start, file.left(10));
        // Where ranges are not honoured, seeks fail and the stream reads on
        // from where it was.
        QCOMPARE(seen.seekedThere, honoured);
        QCOMPARE(seen.there, file.mid(honoured ? 3000000 : 10, 10));
        QCOMPARE(seen.seekedBack, honoured);
        QCOMPARE(seen.back, honoured ? file.mid(5, 10) : QByteArray());
        QCOMPARE(seen.ranges, honoured);
        QCOMPARE(reader.honoursRanges(), std::optional<bool>(honoured));
        QCOMPARE(server.requests().size(), honoured ? 3 : 1);
    }
}

// A server that answers no ranges would have to send the whole file up to
// the place sought: the seek fails at once, rather than read all that.
void TestHttpRangeReader::seekWithoutRangesFailsAtOnce()
{
    TestHttpServer server({.bodies = {"FLV"}, .ranges = TestHttpReply::Ranges::Ignore,
                           .endless = TestHttpReply::Repeat(QByteArray(64 * 1024, '\0'))});
    const HttpRangeReader reader(server.url("endless.flv"));
    const std::unique_ptr<HttpRangeStream> stream = reader.open(0);
    struct Seen {
        QByteArray start, after;
        bool seeked = true;
    };
    const Seen seen = OffThread([&] {
        Seen seen;
        seen.start = ReadAll(*stream, 3).bytes;
        seen.seeked = stream->seek(400 * 1024 * 1024);
        seen.after = ReadAll(*stream, 5).bytes;
        return seen;
    });
    QCOMPARE(seen.start, QByteArray("FLV"));
    QVERIFY(!seen.seeked);
    QCOMPARE(seen.after, QByteArray(5, '\0'));
    QCOMPARE(stream->position(), 8);
    QVERIFY2(server.bodyBytesSent() < 24 * 1024 * 1024, qPrintable(QString::number(server.bodyBytesSent())));
    QCOMPARE(server.requests().size(), 1);
}

// Each seek drops the request before it: dropped requests must not hold
// connections, or a client's few per server run out, nor threads or
// descriptors, or the process's run out.
void TestHttpRangeReader::manySeeksLeaveNoConnectionBehind()
{
    const QByteArray file = Bytes(8000000);
    TestHttpServer server({.bodies = {file}});
    const int threads = Threads();
    const int descriptors = Descriptors();
    {
        const HttpRangeReader reader(server.url("clip.flv"), 3s);
        std::unique_ptr<HttpRangeStream> stream = reader.open(0);
        const QList<QByteArray> seen = OffThread([&] {
            QList<QByteArray> seen;
            for (int i = 0; i < 20; ++i) {
                const qint64 offset = (i % 2 ? 6000000 : 2000000) + i * 1000;
                stream->seek(offset);
                seen.append(ReadAll(*stream, 10).bytes);
            }
            return seen;
        });
        for (int i = 0; i < 20; ++i)
            QCOMPARE(seen.at(i), file.mid((i % 2 ? 6000000 : 2000000) + i * 1000, 10));
        // One request per seek (the first read's may be overtaken by the first seek).
        QVERIFY2(server.requests().size() >= 20 && server.requests().size() <= 21,
                 qPrintable(QString::number(server.requests().size())));
        // The request being read holds one; the first request, dropped
        // before it was sent, may leave one idle for the next.
        QTRY_VERIFY2_WITH_TIMEOUT(server.openConnections() <= 2, qPrintable(QString::number(server.openConnections())),
                                  Timeout);
        QVERIFY(Threads() <= threads + 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(Threads(), threads, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(Descriptors(), descriptors, Timeout);
}

// A request dropped in the middle of its answer cannot hand its connection
// on: it is closed at once, not when the reader goes.
void TestHttpRangeReader::droppedRequestClosesItsConnection()
{
    const QByteArray file = Bytes(8000000);
    TestHttpServer server({.bodies = {file}});
    const HttpRangeReader reader(server.url("clip.flv"));
    std::unique_ptr<HttpRangeStream> stream = reader.open(1000);
    QCOMPARE(OffThread([&] { return ReadAll(*stream, 10).bytes; }), file.mid(1000, 10));
    QCOMPARE(server.openConnections(), 1);
    stream.reset();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, Timeout);
    QCOMPARE(server.connections(), 1);
}

// Requests read to their end hand their connection to the next one; the
// reader gone, it is closed.
void TestHttpRangeReader::finishedRequestsShareConnection()
{
    const QByteArray file = Bytes(100000);
    TestHttpServer server({.bodies = {file}});
    {
        const HttpRangeReader reader(server.url("clip.flv"));
        for (int i = 0; i < 10; ++i) {
            const Read read = ReadRange(reader, i * 5000, i * 5000 + 1000);
            QVERIFY2(!read.failed, qPrintable(read.failure));
            QCOMPARE(read.bytes, file.mid(i * 5000, 1000));
        }
        QCOMPARE(server.requests().size(), 10);
        QCOMPARE(server.connections(), 1);
        QCOMPARE(server.openConnections(), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, Timeout);
}

void TestHttpRangeReader::appliesToHttpOnly_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("applies");
    QTest::newRow("http") << "http://example.com/a.flv" << true;
    QTest::newRow("https") << "https://example.com/a.flv" << true;
    QTest::newRow("upper-case http") << "HTTP://example.com/a.flv" << true;
    QTest::newRow("ftp") << "ftp://example.com/a.flv" << false;
    QTest::newRow("rtmp") << "rtmp://example.com/vod/a.flv" << false;
    QTest::newRow("local file") << "/tmp/a.flv" << false;
    QTest::newRow("no host") << "http:///a.flv" << false;
}

void TestHttpRangeReader::appliesToHttpOnly()
{
    QFETCH(QString, location);
    QFETCH(bool, applies);
    QCOMPARE(HttpRangeReader::Applies(location), applies);
}

QTEST_MAIN(TestHttpRangeReader)
#include "tst_httprangereader.moc"
