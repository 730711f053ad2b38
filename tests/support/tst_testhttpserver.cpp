/*
 * Starts a TestHttpServer for each test or data row, sends it requests and compares what comes
 * back with what the reply's options promise. Client and server share one thread, so neither moves
 * until an event loop runs: the QTRY waits and qWait drive both sides, and a result is compared
 * only after such a wait. The answers test covers replies that arrive whole, stallsAndStreams
 * those that drip, hang or never end. The remaining tests look at the server's records, its
 * connections and the raw bytes of chunked answers.
 */
#include "support/testhttpserver.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Routes = QMap<QByteArray, TestHttpReply>;
// Lets a reply be a column of a data table, where values are stored and fetched by meta type;
// Routes, a map of replies, is such a column too.
Q_DECLARE_METATYPE(TestHttpReply)

namespace {

// In milliseconds, and only a ceiling: the QTRY waits return as soon as their condition holds, so
// a passing test does not spend it. Quiet below is the opposite, always waited out in full.
constexpr int Timeout = 10000;
// How long a stalled answer is watched for anything more.
constexpr int Quiet = 300;

// Bytes whose every range differs from its neighbours'.
QByteArray Bytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Neighbours differ by 7 modulo 251, a prime, so any 251 bytes in a row are all different and
    // a range that is off by one cannot compare equal. Byte 35 is 245, byte 36 is 252 % 251 = 1.
    // The loop sets every byte, which the uninitialised array needs.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

// How a stalled or streamed answer ends.
enum class Ending {
    Finishes, // all of it, then the reply is finished
    Holds, // just that much, then nothing more for a while, the reply open
    Flows, // that, then more and more, past a megabyte
};

} // namespace

// Placed after the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(Ending)

// The tests' HTTP server, seen through Qt's own client: each option must show
// on the wire as it says, or a test built on it would prove nothing.
class TestTestHttpServer : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void stallsAndStreams_data();
    void stallsAndStreams();
    void silentServerNeverAnswers();
    void recordsRequests();
    void keepsConnectionsAlive_data();
    void keepsConnectionsAlive();
    void servesFileAsItIsAtEachRequest();
    void closedPortRefuses();
    void closesAtOffset();
    void closesEvery();
    void chunkedOnTheWire_data();
    void chunkedOnTheWire();
    void countsOpenConnections();

private:
    std::unique_ptr<QNetworkReply> fetch(const QString& url, const QByteArray& range = {},
                                         const QByteArray& method = "GET");

    // Shared by all the tests. It keeps finished connections for reuse, which
    // keepsConnectionsAlive counts on, and as a member it outlives the replies the tests hold as
    // locals.
    QNetworkAccessManager m_network;
};

// Returns at once with the request only begun; the caller owns the reply and has to wait before
// reading it. An empty range sends no Range header, and any method other than "HEAD" is sent as
// GET. Redirects are left to the manager, which the redirect row of answers_data expects it to
// follow.
std::unique_ptr<QNetworkReply> TestTestHttpServer::fetch(const QString& url, const QByteArray& range,
                                                         const QByteArray& method)
{
    // The outer braces matter: with parentheses the line would declare a function taking a QUrl
    // named url.
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    return std::unique_ptr<QNetworkReply>(method == "HEAD" ? m_network.head(request) : m_network.get(request));
}

// One request is made per entry of bodies, so a row needs at least one entry, even for an answer
// without a body. Use an empty contentRange or contentLength for a header that must be absent.
void TestTestHttpServer::answers_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<Routes>("routes");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    // What each request in turn gets; the headers are the last one's.
    QTest::addColumn<QList<QByteArray>>("bodies");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<bool>("acceptRanges");
    QTest::addColumn<QByteArray>("contentLength");
    // The paths the server saw, in order.
    QTest::addColumn<QList<QByteArray>>("paths");

    const QByteArray body = Bytes(100);
    const TestHttpReply plain{.bodies = {body}};
    const QList<QByteArray> once{"/clip.flv"};
    // Both ends of a range count: 10-19 is ten bytes, hence mid(10, 10) and a Content-Length of
    // 10, while the Content-Range still names the full size of 100.
    QTest::newRow("range a-b") << plain << Routes() << QByteArray("GET") << "clip.flv" << QByteArray("bytes=10-19")
                               << QList<QByteArray>{body.mid(10, 10)} << 206 << QByteArray("bytes 10-19/100") << true
                               << QByteArray("10") << once;
    // An end past the body is cut to its last byte, not refused: of 90-150 only 90-99 exists, ten
    // bytes.
    QTest::newRow("range a-b beyond the end")
        << plain << Routes() << QByteArray("GET") << "clip.flv" << QByteArray("bytes=90-150")
        << QList<QByteArray>{body.mid(90)} << 206 << QByteArray("bytes 90-99/100") << true << QByteArray("10") << once;
    QTest::newRow("range a-") << plain << Routes() << QByteArray("GET") << "clip.flv" << QByteArray("bytes=40-")
                              << QList<QByteArray>{body.mid(40)} << 206 << QByteArray("bytes 40-99/100") << true
                              << QByteArray("60") << once;
    // A suffix range counts from the end: the last 5 of 100 bytes start at 100 - 5 = 95.
    QTest::newRow("range -n, the last n") << plain << Routes() << QByteArray("GET") << "clip.flv" << QByteArray("bytes=-5")
                                          << QList<QByteArray>{body.mid(95)} << 206 << QByteArray("bytes 95-99/100")
                                          << true << QByteArray("5") << once;
    // The first byte past the body: offsets run to 99, so 100- has nothing to give. The 416 names
    // only the size, with * in place of a range, and has an empty body.
    QTest::newRow("range past the end") << plain << Routes() << QByteArray("GET") << "clip.flv" << QByteArray("bytes=100-")
                                        << QList<QByteArray>{QByteArray()} << 416 << QByteArray("bytes */100") << true
                                        << QByteArray("0") << once;
    QTest::newRow("no range") << plain << Routes() << QByteArray("GET") << "clip.flv" << QByteArray()
                              << QList<QByteArray>{body} << 200 << QByteArray() << true << QByteArray("100") << once;
    // The length is that of the body a GET would get, although no byte of it is sent: 100 in the
    // header, nothing to read.
    QTest::newRow("HEAD") << plain << Routes() << QByteArray("HEAD") << "clip.flv" << QByteArray()
                          << QList<QByteArray>{QByteArray()} << 200 << QByteArray() << true << QByteArray("100") << once;
    QTest::newRow("200 to a range") << TestHttpReply{.bodies = {body}, .ranges = TestHttpReply::Ranges::Ignore}
                                    << Routes() << QByteArray("GET") << "clip.flv" << QByteArray("bytes=10-19")
                                    << QList<QByteArray>{body} << 200 << QByteArray() << false << QByteArray("100")
                                    << once;
    // Differs from the row before only in Accept-Ranges: a client that trusts the header asks for
    // a range and still gets everything.
    QTest::newRow("200 to a range, ranges advertised")
        << TestHttpReply{.bodies = {body}, .ranges = TestHttpReply::Ranges::IgnoreAdvertised} << Routes()
        << QByteArray("GET") << "clip.flv" << QByteArray("bytes=10-19") << QList<QByteArray>{body} << 200
        << QByteArray() << true << QByteArray("100") << once;
    // Only the header is false. The bytes are still 10-19 as asked, so a client has to compare the
    // header with its request to notice.
    QTest::newRow("wrong Content-Range") << TestHttpReply{.bodies = {body}, .contentRange = "bytes 0-9/100"} << Routes()
                                         << QByteArray("GET") << "clip.flv" << QByteArray("bytes=10-19")
                                         << QList<QByteArray>{body.mid(10, 10)} << 206 << QByteArray("bytes 0-9/100")
                                         << true << QByteArray("10") << once;
    // Four requests for three bodies, the fourth getting the last body again. From offset 5 they
    // bring 5, 15, 25 and 25 bytes; the headers belong to the last answer, so 5-29/30 and a length
    // of 25.
    QTest::newRow("size changing between requests")
        << TestHttpReply{.bodies = {Bytes(10), Bytes(20), Bytes(30)}} << Routes() << QByteArray("GET") << "clip.flv"
        << QByteArray("bytes=5-") << QList<QByteArray>{Bytes(10).mid(5), Bytes(20).mid(5), Bytes(30).mid(5), Bytes(30).mid(5)}
        << 206 << QByteArray("bytes 5-29/30") << true << QByteArray("25")
        << QList<QByteArray>{"/clip.flv", "/clip.flv", "/clip.flv", "/clip.flv"};
    // A single fetch makes two requests, and the status and headers compared are those of the
    // second answer. Both paths must have been recorded, in that order.
    QTest::newRow("redirect, followed")
        << plain << Routes{{"/old.flv", TestHttpReply{.status = 302, .location = "/clip.flv"}}} << QByteArray("GET")
        << "old.flv" << QByteArray() << QList<QByteArray>{body} << 200 << QByteArray() << true << QByteArray("100")
        << QList<QByteArray>{"/old.flv", "/clip.flv"};
    // The route is given without its leading slash and must still match the recorded "/other.flv".
    // Its own Ranges::Ignore applies, not the server's reply, so 1-2 brings all five bytes.
    QTest::newRow("route of its own beside the server's reply")
        << plain << Routes{{"other.flv", TestHttpReply{.bodies = {"other"}, .ranges = TestHttpReply::Ranges::Ignore}}}
        << QByteArray("GET") << "other.flv" << QByteArray("bytes=1-2") << QList<QByteArray>{"other"} << 200
        << QByteArray() << false << QByteArray("5") << QList<QByteArray>{"/other.flv"};
    // The range is valid but does not start at 0, so the whole body comes with a 200, with ranges
    // still advertised. The next row asks from 0 and gets its 206.
    QTest::newRow("ranges from 0 only: 200 to another")
        << TestHttpReply{.bodies = {body}, .ranges = TestHttpReply::Ranges::FromStartOnly} << Routes()
        << QByteArray("GET") << "clip.flv" << QByteArray("bytes=10-19") << QList<QByteArray>{body} << 200
        << QByteArray() << true << QByteArray("100") << once;
    QTest::newRow("ranges from 0 only: 206 from 0")
        << TestHttpReply{.bodies = {body}, .ranges = TestHttpReply::Ranges::FromStartOnly} << Routes()
        << QByteArray("GET") << "clip.flv" << QByteArray("bytes=0-9") << QList<QByteArray>{body.left(10)} << 206
        << QByteArray("bytes 0-9/100") << true << QByteArray("10") << once;
    // A status set by hand turns the range off: 1-2 is not cut out of "gone" and all 4 bytes come,
    // without a Content-Range.
    QTest::newRow("status with a body") << TestHttpReply{.bodies = {"gone"}, .status = 404} << Routes()
                                        << QByteArray("GET") << "clip.flv" << QByteArray("bytes=1-2")
                                        << QList<QByteArray>{"gone"} << 404 << QByteArray() << true << QByteArray("4")
                                        << once;
    // With no length given, only the closing connection tells the client that the body is
    // complete, so this reply finishes because the server closes.
    QTest::newRow("no Content-Length, body to the close")
        << TestHttpReply{.bodies = {body}, .contentLength = false} << Routes() << QByteArray("GET") << "clip.flv"
        << QByteArray() << QList<QByteArray>{body} << 200 << QByteArray() << true << QByteArray() << once;
}

void TestTestHttpServer::answers()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(Routes, routes);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(QList<QByteArray>, bodies);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(bool, acceptRanges);
    QFETCH(QByteArray, contentLength);
    QFETCH(QList<QByteArray>, paths);

    // Each row has a server of its own, so requests() starts empty and the list of paths at the
    // end holds this row's requests alone.
    TestHttpServer server(reply);
    QVERIFY(server.isListening());
    for (auto route = routes.cbegin(); route != routes.cend(); ++route)
        server.route(route.key(), route.value());
    std::unique_ptr<QNetworkReply> answer;
    for (const QByteArray& body : bodies) {
        // The previous reply is destroyed here, which is fine because the wait below has already
        // seen it finish. Asking one at a time also fixes which body each request gets.
        answer = fetch(server.url(path), range, method);
        QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), Timeout);
        QCOMPARE(answer->readAll(), body);
    }
    QCOMPARE(answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    // rawHeader gives an empty array for a header that was not sent, so comparing with an empty
    // value checks its absence.
    QCOMPARE(answer->rawHeader("Content-Range"), contentRange);
    QCOMPARE(answer->rawHeader("Accept-Ranges"), acceptRanges ? QByteArray("bytes") : QByteArray());
    QCOMPARE(answer->rawHeader("Content-Length"), contentLength);
    QList<QByteArray> seen;
    // Requests are recorded from the event loop, which does not run in here, so the list cannot
    // grow under the loop. The method and range must hold for every request, the one after a
    // redirect included.
    for (const TestHttpRequest& request : server.requests()) {
        seen.append(request.path());
        QCOMPARE(request.method, method);
        QCOMPARE(request.range, range);
    }
    QCOMPARE(seen, paths);
}

// The arrives column is compared in full for Finishes and Holds, but only as the start of the
// stream for Flows. The slowestMs column counts the pauses between pieces and leaves out the one
// before the first, so it is a cautious lower bound.
void TestTestHttpServer::stallsAndStreams_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    // What arrives: all of it, or all before the stall, or how the stream starts.
    QTest::addColumn<QByteArray>("arrives");
    QTest::addColumn<Ending>("ending");
    // An answer that drips cannot be whole sooner.
    QTest::addColumn<int>("slowestMs");

    const QByteArray body = Bytes(100);
    QTest::newRow("hang after 10 bytes") << TestHttpReply{.bodies = {body}, .hangAfter = 10} << body.left(10)
                                         << Ending::Holds << 0;
    // The body is just as long as the hang point, so all of it arrives. Without a length only a
    // close could end it, and the held connection has to keep the reply open.
    QTest::newRow("hang after 13 bytes, no Content-Length")
        << TestHttpReply{.bodies = {body.left(13)}, .contentLength = false, .hangAfter = 13} << body.left(13)
        << Ending::Holds << 0;
    QTest::newRow("hang after the header") << TestHttpReply{.bodies = {body}, .hangAfter = 0} << QByteArray()
                                           << Ending::Holds << 0;
    // The function's answer counts, not hangAfter, which stays at -1 here: 12 bytes for this path,
    // where -1 would let the whole body through.
    QTest::newRow("hang chosen per request")
        << TestHttpReply{.bodies = {body}, .hangAfterFor = [](const TestHttpRequest& request) {
                             return request.path() == "/clip.flv" ? 12 : -1;
                         }}
        << body.left(12) << Ending::Holds << 0;
    // 50 bytes make five pieces with four pauses between them, at least 160 ms.
    QTest::newRow("drip 10 bytes every 40 ms") << TestHttpReply{.bodies = {body.left(50)}, .dripBytes = 10, .dripMs = 40}
                                               << body.left(50) << Ending::Finishes << 4 * 40;
    // dripMs is left at its default of 1000: three pieces, two pauses, 2000 ms.
    QTest::newRow("drip of one byte a second") << TestHttpReply{.bodies = {body.left(3)}, .dripBytes = 1}
                                               << body.left(3) << Ending::Finishes << 2 * 1000;
    // Both options together: the 25 bytes allowed come as 10, 10 and 5, so there are two pauses
    // before the hang.
    QTest::newRow("drip, then hang") << TestHttpReply{.bodies = {body}, .hangAfter = 25, .dripBytes = 10, .dripMs = 20}
                                     << body.left(25) << Ending::Holds << 2 * 20;
    QTest::newRow("endless zeros") << TestHttpReply{.bodies = {"FLV"}, .endless = TestHttpReply::Repeat(QByteArray(1000, '\0'))}
                                   << "FLV" + QByteArray(5000, '\0') << Ending::Flows << 0;
    // Each chunk starts with its round, so a chunk lost, repeated or out of order changes the
    // text. With bodies left empty the stream has to start right at "0,"; the expected start ends
    // with the "2," of the third chunk.
    QTest::newRow("endless rounds") << TestHttpReply{.endless = [](qint64 round) {
        return QByteArray::number(round) + ',' + QByteArray(16 * 1024, ' ');
    }} << "0," + QByteArray(16 * 1024, ' ') + "1," + QByteArray(16 * 1024, ' ') + "2,"
                                    << Ending::Flows << 0;
    QTest::newRow("endless chunked")
        << TestHttpReply{.bodies = {"FLV"}, .chunked = true, .endless = TestHttpReply::Repeat(QByteArray(1000, '\0'))}
        << "FLV" + QByteArray(5000, '\0') << Ending::Flows << 0;
    // The 30 are bytes of the body; the chunk sizes and line ends around them are not counted, and
    // Qt's client has taken those out before the compare.
    QTest::newRow("chunked, then hang") << TestHttpReply{.bodies = {body}, .chunked = true, .hangAfter = 30}
                                        << body.left(30) << Ending::Holds << 0;
}

void TestTestHttpServer::stallsAndStreams()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(QByteArray, arrives);
    QFETCH(Ending, ending);
    QFETCH(int, slowestMs);

    TestHttpServer server(reply);
    QVERIFY(server.isListening());
    // Started before the request, so the time checked at the end covers the whole exchange.
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QNetworkReply> answer = fetch(server.url("clip.flv"));
    QByteArray got;
    qint64 total = 0;
    int pieces = 0;
    // Runs inside the waits below and empties the reply as data arrives, so total and pieces show
    // progress. Bytes are kept only until about a megabyte, enough for the longest expected start
    // of some 32 KB; after that they are just counted, so an endless body does not fill the
    // memory.
    connect(answer.get(), &QNetworkReply::readyRead, this, [&] {
        const QByteArray piece = answer->readAll();
        total += piece.size();
        if (got.size() < 1024 * 1024)
            got += piece;
        ++pieces;
    });
    switch (ending) {
    case Ending::Finishes:
        QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), Timeout);
        QCOMPARE(answer->error(), QNetworkReply::NoError);
        QCOMPARE(got, arrives);
        // A drip has to be seen as such: the right bytes in a single readyRead would mean that
        // they were not spread out.
        QVERIFY2(pieces > 1, "came in one piece");
        break;
    case Ending::Holds:
        // The header is awaited first because the hang after 0 bytes expects nothing: total equals
        // 0 from the start, and the next wait would pass before the server had answered.
        QTRY_VERIFY_WITH_TIMEOUT(answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(total, arrives.size(), Timeout);
        // Anything sent past the stall would arrive during this wait and show up in the compare
        // below.
        QTest::qWait(Quiet);
        QCOMPARE(got, arrives);
        QVERIFY(!answer->isFinished());
        break;
    case Ending::Flows:
        QTRY_VERIFY_WITH_TIMEOUT(total > 1024 * 1024, Timeout);
        QVERIFY(got.startsWith(arrives));
        QVERIFY(!answer->isFinished());
        QVERIFY(!answer->hasRawHeader("Content-Length"));
        // The server counts bytes when it hands them to a socket, so it may be ahead of the client
        // by what is still on its way, but not behind.
        QVERIFY(server.bodyBytesSent() >= total);
        break;
    }
    // Only a lower limit: a busy machine may take longer without anything being wrong.
    QVERIFY2(clock.elapsed() >= slowestMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(answer->rawHeader("Transfer-Encoding"), reply.chunked ? QByteArray("chunked") : QByteArray());
}

void TestTestHttpServer::silentServerNeverAnswers()
{
    TestHttpServer server({.bodies = {"never"}, .silent = true});
    std::unique_ptr<QNetworkReply> answer = fetch(server.url("clip.flv"));
    // Waits until the server has read the request, so that the quiet time after it is measured
    // from a request that could have been answered. The single connection at the end shows that
    // the client did not try again on another.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, Timeout);
    QTest::qWait(Quiet);
    QVERIFY(!answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    QVERIFY(!answer->isFinished());
    QCOMPARE(answer->bytesAvailable(), 0);
    QCOMPARE(server.connections(), 1);
}

// Posts one request with a query, a range, a header of its own and a body, then looks for each
// part in the server's record. The target keeps "?x=1&y" and path() drops it.
void TestTestHttpServer::recordsRequests()
{
    TestHttpServer server({.bodies = {"fine"}});
    QSignalSpy received(&server, &TestHttpServer::requestReceived);
    QNetworkRequest request{QUrl(server.url("a/b.flv?x=1&y"))};
    request.setRawHeader("Range", "bytes=5-");
    request.setRawHeader("X-Probe", "one two");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
    std::unique_ptr<QNetworkReply> answer(m_network.post(request, QByteArray("posted body")));
    QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), Timeout);
    QCOMPARE(received.size(), 1);
    QCOMPARE(server.requests().size(), 1);
    // A reference into the server's list, which a further request could move; no event loop runs
    // after this point, so it stays valid.
    const TestHttpRequest& seen = server.requests().first();
    QCOMPARE(seen.method, QByteArray("POST"));
    QCOMPARE(seen.target, QByteArray("/a/b.flv?x=1&y"));
    QCOMPARE(seen.path(), QByteArray("/a/b.flv"));
    QCOMPARE(seen.range, QByteArray("bytes=5-"));
    // Sent as X-Probe and asked for in lower case, to show that the case of a header name does not
    // matter.
    QCOMPARE(seen.header("x-probe"), QByteArray("one two"));
    QCOMPARE(seen.header("Host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toLatin1());
    QCOMPARE(seen.body, QByteArray("posted body"));
    // Null, not merely empty: this is how a missing header is told from one sent without a value.
    QVERIFY(seen.header("Absent").isNull());
}

void TestTestHttpServer::keepsConnectionsAlive_data()
{
    QTest::addColumn<bool>("keepAlive");
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<int>("connections");
    QTest::newRow("kept alive") << true << QByteArray() << 1;
    QTest::newRow("closed after each") << false << QByteArray("close") << 3;
}

// Three requests in a row use one connection when it is kept alive and three when each answer
// closes its own.
void TestTestHttpServer::keepsConnectionsAlive()
{
    QFETCH(bool, keepAlive);
    QFETCH(QByteArray, connection);
    QFETCH(int, connections);
    TestHttpServer server({.bodies = {Bytes(100)}, .keepAlive = keepAlive});
    for (int i = 0; i < 3; ++i) {
        // The start moves by one each time, so the bodies are 100, 99 and 98 bytes long and an
        // answer to the wrong request would not match. Each answer is awaited before the next
        // request; sent side by side, they could make the client open more connections and spoil
        // the count.
        std::unique_ptr<QNetworkReply> answer = fetch(server.url("clip.flv"), "bytes=" + QByteArray::number(i) + "-");
        QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), Timeout);
        QCOMPARE(answer->readAll(), Bytes(100).mid(i));
        QCOMPARE(answer->rawHeader("Connection"), connection);
    }
    QCOMPARE(server.connections(), connections);
    QCOMPARE(server.requests().size(), 3);
}

void TestTestHttpServer::servesFileAsItIsAtEachRequest()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("clip.flv");
    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        // The file is closed when the lambda returns, so the bytes are written out before the next
        // request makes the server read them.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    // The file does not exist yet when the server is made, as it is read only at a request.
    TestHttpServer server({.file = path});
    QVERIFY(write("first"));
    std::unique_ptr<QNetworkReply> answer = fetch(server.url("clip.flv"), "bytes=1-");
    QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), Timeout);
    QCOMPARE(answer->readAll(), QByteArray("irst"));
    // "first" has 5 bytes, so from offset 1 the range is 1-4 of 5. The second text is longer,
    // which a size remembered from this request would cut short.
    QCOMPARE(answer->rawHeader("Content-Range"), QByteArray("bytes 1-4/5"));

    QVERIFY(write("second, longer"));
    answer = fetch(server.url("clip.flv"), "bytes=1-");
    QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), Timeout);
    QCOMPARE(answer->readAll(), QByteArray("econd, longer"));

    QVERIFY(QFile::remove(path));
    answer = fetch(server.url("clip.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), Timeout);
    QCOMPARE(answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

void TestTestHttpServer::closedPortRefuses()
{
    TestHttpServer server({.bodies = {"never"}});
    QVERIFY(server.isListening());
    server.close();
    // The port number has to survive close(), since url() needs it to point the client at a port
    // where nobody listens any more.
    QVERIFY(server.port() != 0);
    std::unique_ptr<QNetworkReply> answer = fetch(server.url("clip.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), Timeout);
    QCOMPARE(answer->error(), QNetworkReply::ConnectionRefusedError);
    QCOMPARE(server.connections(), 0);
}

// The connection closes just before the byte at closeAt, for the first
// closeTimes answers that carry it; later ones are whole.
void TestTestHttpServer::closesAtOffset()
{
    // closeAt is an offset in the file, not in the answer: from byte 10 the first answer brings 10
    // to 39, thirty bytes, then closes. It had promised 90, so the client reports an error. That
    // uses up closeTimes, and the same request then gets all 90.
    const QByteArray body = Bytes(100);
    TestHttpServer server({.bodies = {body}, .closeAt = 40, .closeTimes = 1});
    std::unique_ptr<QNetworkReply> first = fetch(server.url("clip.flv"), "bytes=10-");
    QTRY_VERIFY_WITH_TIMEOUT(first->isFinished(), Timeout);
    QCOMPARE(first->readAll(), body.mid(10, 30));
    QVERIFY(first->error() != QNetworkReply::NoError);
    std::unique_ptr<QNetworkReply> second = fetch(server.url("clip.flv"), "bytes=10-");
    QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), Timeout);
    QCOMPARE(second->error(), QNetworkReply::NoError);
    QCOMPARE(second->readAll(), body.mid(10));
    // An answer that does not carry the byte is never cut.
    std::unique_ptr<QNetworkReply> before = fetch(server.url("clip.flv"), "bytes=0-20");
    QTRY_VERIFY_WITH_TIMEOUT(before->isFinished(), Timeout);
    QCOMPARE(before->readAll(), body.left(21));
}

// The first closeTimes answers longer than closeEvery bytes close after that
// many, wherever they start; later ones are whole.
void TestTestHttpServer::closesEvery()
{
    const QByteArray body = Bytes(100);
    TestHttpServer server({.bodies = {body}, .closeTimes = 2, .closeEvery = 30});
    // Here the count starts with each answer: the two ranges bring 0-29 and 50-79. Together they
    // use up closeTimes = 2, so the request after the loop gets its 90 bytes although that is more
    // than 30.
    for (const QByteArray& range : {QByteArray("bytes=0-"), QByteArray("bytes=50-")}) {
        std::unique_ptr<QNetworkReply> cut = fetch(server.url("clip.flv"), range);
        QTRY_VERIFY_WITH_TIMEOUT(cut->isFinished(), Timeout);
        QCOMPARE(cut->readAll().size(), 30);
        QVERIFY(cut->error() != QNetworkReply::NoError);
    }
    std::unique_ptr<QNetworkReply> whole = fetch(server.url("clip.flv"), "bytes=10-");
    QTRY_VERIFY_WITH_TIMEOUT(whole->isFinished(), Timeout);
    QCOMPARE(whole->error(), QNetworkReply::NoError);
    QCOMPARE(whole->readAll(), body.mid(10));
}

// The chunks column is a minimum, as the server may cut smaller pieces: 200000 bytes need four of
// at most 65536, and 25 bytes dripped by 10 make three. The empty body has no chunk except the
// closing one, which is not counted.
void TestTestHttpServer::chunkedOnTheWire_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("dripBytes");
    QTest::addColumn<int>("chunks");
    // In pieces of at most 64 KB.
    QTest::newRow("long") << Bytes(200000) << 0 << 4;
    QTest::newRow("dripped") << Bytes(25) << 10 << 3;
    QTest::newRow("empty") << QByteArray() << 0 << 0;
}

// Read raw, as Qt's client would hide a wrong frame: a size line in hex, the
// bytes, CRLF, and the empty chunk at the end, the connection kept for the next
// request.
void TestTestHttpServer::chunkedOnTheWire()
{
    QFETCH(QByteArray, body);
    QFETCH(int, dripBytes);
    QFETCH(int, chunks);
    TestHttpServer server({.bodies = {body}, .chunked = true, .dripBytes = dripBytes, .dripMs = 20});
    QTcpSocket socket;
    QByteArray wire;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { wire += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    // The second request goes over the same socket and can be answered only if the server kept the
    // connection after the closing chunk.
    for (int request = 0; request < 2; ++request) {
        // Drops the first answer, so that the search and the offsets below start at the second
        // one's header.
        wire.clear();
        socket.write("GET /clip.flv HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // The leading CR LF ends the last chunk or, for an empty body, the header. The body cannot
        // match by chance: neighbours in Bytes are 7 apart modulo 251, so CR (13) is followed by
        // 20 and not by LF (10).
        QTRY_VERIFY_WITH_TIMEOUT(wire.contains("\r\n0\r\n\r\n"), Timeout);
        const qsizetype headEnd = wire.indexOf("\r\n\r\n");
        const QByteArray head = wire.left(headEnd).toLower();
        QVERIFY(head.startsWith("http/1.1 200 "));
        QVERIFY(head.contains("\r\ntransfer-encoding: chunked"));
        QVERIFY(!head.contains("content-length"));
        QByteArray decoded;
        int seen = 0;
        // Walks the frames from the byte after the blank line. A 10-byte piece is "a", CR LF, ten
        // bytes, CR LF: the offset first skips the size line, then moves on by 10 + 2 to the next
        // size.
        for (qsizetype at = headEnd + 4;;) {
            const qsizetype lineEnd = wire.indexOf("\r\n", at);
            // Catches both a missing line end, where indexOf gives -1, and an empty size line.
            QVERIFY(lineEnd > at);
            bool hex = false;
            const qsizetype size = wire.mid(at, lineEnd - at).toLongLong(&hex, 16);
            QVERIFY(hex);
            at = lineEnd + 2;
            if (size == 0) {
                // Exactly one CR LF may follow the closing chunk, so any stray byte after the body
                // fails here.
                QCOMPARE(wire.mid(at), QByteArray("\r\n"));
                break;
            }
            decoded += wire.mid(at, size);
            QCOMPARE(wire.mid(at + size, 2), QByteArray("\r\n"));
            at += size + 2;
            ++seen;
        }
        QCOMPARE(decoded, body);
        QVERIFY2(seen >= chunks, qPrintable(QString::number(seen)));
    }
    // Still the one connection, for both requests.
    QCOMPARE(server.connections(), 1);
}

// Open connections as the server sees them: one closed by the client or by
// the server is no longer counted, those accepted still are.
void TestTestHttpServer::countsOpenConnections()
{
    TestHttpServer server({.bodies = {Bytes(100)}});
    server.route("close.flv", {.bodies = {Bytes(100)}, .keepAlive = false});
    QCOMPARE(server.openConnections(), 0);
    QTcpSocket first;
    QTcpSocket second;
    first.connectToHost(QHostAddress::LocalHost, server.port());
    second.connectToHost(QHostAddress::LocalHost, server.port());
    // connectToHost only starts connecting, and the server accepts in the event loop, so both must
    // be counted before one is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 2, Timeout);
    // Closes the client's end at once; the server learns of it in the event loop, hence the wait
    // for the count to fall to 1.
    first.abort();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 1, Timeout);
    // Answered with "Connection: close", the server ends it.
    second.write("GET /close.flv HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, Timeout);
    // This count is of all connections accepted so far and does not fall when they close, unlike
    // openConnections().
    QCOMPARE(server.connections(), 2);
    // Kept alive, a finished answer's connection stays open.
    std::unique_ptr<QNetworkReply> answer = fetch(server.url("clip.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(answer->isFinished(), Timeout);
    // The network manager holds on to the connection for a later request, and the server has not
    // closed it either.
    QCOMPARE(server.openConnections(), 1);
}

// Supplies the application object whose event loop the waits run. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestTestHttpServer)
#include "tst_testhttpserver.moc"
