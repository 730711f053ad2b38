#include "platform/movie/movieteardown.h"
#include "platform/movie/moviewidget.h"
#include "support/flvfixture.h"
#include "support/scopedvariable.h"
#include "support/testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(TestHttpReply)

namespace {

constexpr int Timeout = 15000;
// The reader's 15 s, the player's answer to it and some room.
constexpr int GivenUp = 25000;

// The request the movie's first load makes: the file from its start, to its end.
bool FirstLoad(const TestHttpRequest& request)
{
    return request.range == "bytes=0-";
}

// A load from a keyframe: the file from a place past its start, to its end.
bool FromKeyframe(const TestHttpRequest& request)
{
    static const QRegularExpression pattern("^bytes=([1-9]\\d*)-$");
    return pattern.match(QString::fromLatin1(request.range)).hasMatch();
}

// The movie as a live recorder leaves it: no length in its header
// (onMetaData's duration 0), so a player that can seek looks for the last tag.
QByteArray WithoutDuration(QByteArray flv)
{
    static const QByteArray key("\x00\x08" "duration" "\x00", 11);
    const qsizetype at = flv.indexOf(key);
    if (at >= 0)
        flv.replace(at + key.size(), 8, QByteArray(8, '\0'));
    return flv;
}

} // namespace

// Network movies as the person watching meets them, through Korvalo's own
// reader: a stall anywhere gives the movie's message, a dropped connection is
// taken up again once, a redirected movie seeks from a keyframe, and nothing
// is left on disk.
class TestNetworkMovie : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void stallMidPlaybackShowsMessage();
    void stallOnReloadAfterSeekShowsMessage();
    void droppedConnection_data();
    void droppedConnection();
    void redirectedMovieSeeksFromKeyframe();
    void serverWithoutRangesPlays_data();
    void serverWithoutRangesPlays();
    void closedBeforeServerAnswersEndsPromptly();

private:
    std::unique_ptr<MovieWidget> show(const QString& source);

    QTemporaryDir m_dir;
    QByteArray m_movie;
};

void TestNetworkMovie::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    const QString path = m_dir.filePath("clip.flv");
    // No keyframe index, as ffmpeg and live recorders write it; a keyframe every 10 s at most.
    QVERIFY2(!MakeFlvFixture(path, {FlvCodecs::H264Aac, 30, {320, 240}, "flv", true, 800}, &error).isEmpty(),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_movie = file.readAll();
}

std::unique_ptr<MovieWidget> TestNetworkMovie::show(const QString& source)
{
    auto movie = std::make_unique<MovieWidget>(std::make_unique<MoviePlayer>(source, true));
    movie->resize(500, 395);
    movie->show();
    return movie;
}

void TestNetworkMovie::stallMidPlaybackShowsMessage()
{
    // The movie's own read stops a third of the way in, the connection held.
    const qint64 third = m_movie.size() / 3;
    TestHttpServer server({.bodies = {m_movie}, .hangAfterFor = [third](const TestHttpRequest& request) {
                               return FirstLoad(request) ? third : -1;
                           }});
    auto movie = show(server.url("clip.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), GivenUp);
    QCOMPARE(movie->message(), QStringLiteral("This movie cannot be played."));
}

void TestNetworkMovie::stallOnReloadAfterSeekShowsMessage()
{
    // The first load stops a fifth of the way in, so a seek near the end is
    // played from a keyframe; that load gets its header and nothing more.
    const qint64 fifth = m_movie.size() / 5;
    TestHttpServer server({.bodies = {m_movie}, .hangAfterFor = [fifth](const TestHttpRequest& request) {
                               return FirstLoad(request) ? fifth : FromKeyframe(request) ? 0 : -1;
                           }});
    auto movie = show(server.url("clip.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(movie->duration() > 29, Timeout);
    movie->seek(25);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(server.requests().begin(), server.requests().end(),
                                         [](const TestHttpRequest& request) { return FromKeyframe(request); }),
                             Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), GivenUp);
    // The window answers: the picture is not frozen in place of the message.
    QVERIFY(QTest::qWaitForWindowExposed(movie.get()));
}

void TestNetworkMovie::droppedConnection_data()
{
    QTest::addColumn<int>("drops");
    QTest::addColumn<bool>("playsOn");
    QTest::newRow("dropped once: taken up again") << 1 << true;
    // Each resumed request that brings bytes earns another; one that brings
    // none ends the movie.
    QTest::newRow("dropped at the same place each time: the message") << 100 << false;
}

void TestNetworkMovie::droppedConnection()
{
    QFETCH(int, drops);
    QFETCH(bool, playsOn);
    const qint64 dropAt = m_movie.size() / 2;
    TestHttpServer server({.bodies = {m_movie}, .closeAt = dropAt, .closeTimes = drops});
    auto movie = show(server.url("clip.flv"));
    if (playsOn) {
        QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
        // Asked again from where the bytes stopped, and played past it.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(server.requests().begin(), server.requests().end(),
                                             [](const TestHttpRequest& request) { return FromKeyframe(request); }),
                                 Timeout);
        movie->seek(20);
        QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 21, Timeout);
        QVERIFY(movie->message().isEmpty());
    } else {
        // libmpv reads ahead: the drops may end the movie before its first
        // frame is shown.
        QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), GivenUp);
        const QByteArray resumed = "bytes=" + QByteArray::number(dropAt) + '-';
        QVERIFY(std::any_of(server.requests().begin(), server.requests().end(),
                            [&](const TestHttpRequest& request) { return request.range == resumed; }));
    }
}

void TestNetworkMovie::redirectedMovieSeeksFromKeyframe()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const ScopedVariable tmpdir("TMPDIR", QFile::encodeName(temporary.path()), true);
    // The movie's own read stops a fifth of the way in, so the seek cannot
    // be made inside what was read.
    const qint64 fifth = m_movie.size() / 5;
    TestHttpServer server({.bodies = {m_movie}, .hangAfterFor = [fifth](const TestHttpRequest& request) {
                               return FirstLoad(request) ? fifth : -1;
                           }});
    server.route("old.flv", {.status = 302, .location = "/clip.flv"});
    auto movie = show(server.url("old.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(movie->duration() > 29, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    movie->seek(25);
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 15 && movie->position() < 26 && movie->message().isEmpty(), Timeout);
    // Played from a keyframe: a range request past the start, sent again to
    // where the redirect points.
    QVERIFY(std::any_of(server.requests().begin(), server.requests().end(), [](const TestHttpRequest& request) {
        return request.path() == "/clip.flv" && FromKeyframe(request);
    }));
    QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestNetworkMovie::serverWithoutRangesPlays_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<bool>("durationInHeader");
    const TestHttpReply whole{.ranges = TestHttpReply::Ranges::Ignore};
    TestHttpReply toTheClose = whole;
    toTheClose.contentLength = false;
    TestHttpReply chunked = whole;
    chunked.chunked = true;
    for (const bool duration : {true, false}) {
        const char* header = duration ? "length in the header" : "no length in the header";
        QTest::addRow("with Content-Length, %s", header) << whole << duration;
        QTest::addRow("to the connection's end, %s", header) << toTheClose << duration;
        QTest::addRow("chunked, %s", header) << chunked << duration;
    }
}

// A server that answers every request with the whole file (Python's
// http.server): the movie plays from the first try with its true length, and
// seeks within what was read, never asking for the file from elsewhere.
void TestNetworkMovie::serverWithoutRangesPlays()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(bool, durationInHeader);
    reply.bodies = {durationInHeader ? m_movie : WithoutDuration(m_movie)};
    QVERIFY(reply.bodies.first() != m_movie || durationInHeader);
    TestHttpServer server(reply);
    auto movie = show(server.url("clip.flv"));
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(movie->duration() - 30) < 1, qPrintable(QString::number(movie->duration())), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    // Inside the read-ahead, which a served file fills at once.
    movie->seek(10);
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 11 || !movie->message().isEmpty(), Timeout);
    QVERIFY2(movie->message().isEmpty(), qPrintable(movie->message()));
    QVERIFY2(movie->position() < 15, qPrintable(QString::number(movie->position())));
    QVERIFY2(qAbs(movie->duration() - 30) < 1, qPrintable(QString::number(movie->duration())));
    // The movie's read, and perhaps the keyframe search's look at the header.
    QVERIFY2(server.requests().size() <= 2, qPrintable(QString::number(server.requests().size())));
    for (const TestHttpRequest& request : server.requests())
        QVERIFY2(request.range.startsWith("bytes=0-"), request.range.constData());
}

// libmpv waits, as it opens the movie, for the server's first answer, which
// a server that hangs never gives: the movie closed, the wait ends with it,
// not with the reader's 15 s.
void TestNetworkMovie::closedBeforeServerAnswersEndsPromptly()
{
    TestHttpServer server({.silent = true});
    auto movie = show(server.url("clip.flv"));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, Timeout);
    QElapsedTimer clock;
    clock.start();
    movie.reset();
    QTRY_COMPARE_WITH_TIMEOUT(TeardownsRunning(), 0, GivenUp);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_MAIN(TestNetworkMovie)
#include "tst_networkmovie.moc"
