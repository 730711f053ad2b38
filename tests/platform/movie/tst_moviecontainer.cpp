/*
 * Compares what SniffMovieContainer says of a path or URL, and what LoggedFailureReason makes of a
 * log line, with tables of expected answers. Qt Test runs each test function once for every row
 * its _data partner adds, with init before and cleanup after the row. The rows share one temporary
 * folder: the local rows overwrite a single file in it, and one other row makes a pipe there.
 */
#include "platform/movie/moviecontainer.h"
#include "platform/movie/failurereasons.h"
#include "support/windowleakcheck.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(MovieContainer)

// Which container a source is read as, from a local file's first bytes; and
// which words a failing secure connection is reported with.
class TestMovieContainer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // A failure here makes Qt Test skip all the test functions, so none runs without a folder to
    // write to.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void localFile_data();
    void localFile();
    void otherSources_data();
    void otherSources();
    void loggedFailureReason_data();
    void loggedFailureReason();

private:
    QTemporaryDir m_dir;
    WindowLeakCheck m_windows;
};

void TestMovieContainer::init()
{
    m_windows.start();
}

void TestMovieContainer::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestMovieContainer::localFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MovieContainer>("container");

    // The length is given because the bytes hold zeros: without it QByteArray would stop at the
    // first zero and keep 5 of the 9 bytes.
    QTest::newRow("FLV") << QByteArray("FLV\x01\x05\x00\x00\x00\x09", 9) << MovieContainer::Flv;
    QTest::newRow("FLV signature alone") << QByteArray("FLV") << MovieContainer::Flv;
    // The literal is split after the size because a hex escape takes in every hex digit that
    // follows, and the f of ftyp is one. The type stands at offset 4; a row below moves it to
    // offset 5 and is refused.
    QTest::newRow("MP4") << QByteArray("\x00\x00\x00\x20" "ftypisom\x00\x00\x02\x00", 16) << MovieContainer::IsoMedia;
    QTest::newRow("F4V") << QByteArray("\x00\x00\x00\x1c" "ftypf4v \x00\x00\x00\x00", 16) << MovieContainer::IsoMedia;
    QTest::newRow("ftyp box cut short") << QByteArray("\x00\x00\x00\x20" "fty", 7) << MovieContainer::Refused;
    QTest::newRow("ftyp one byte late") << QByteArray("\x00\x00\x00\x00\x20" "ftyp", 9) << MovieContainer::Refused;
    QTest::newRow("signature in lower case") << QByteArray("flv\x01") << MovieContainer::Refused;
    QTest::newRow("FL only") << QByteArray("FL") << MovieContainer::Refused;
    QTest::newRow("empty") << QByteArray() << MovieContainer::Refused;
    // Text that names other sources is refused although the file holding it is called movie.flv:
    // the bytes decide, not the name.
    QTest::newRow("EDL") << QByteArray("# mpv EDL v0\n/tmp/a.flv\n") << MovieContainer::Refused;
    QTest::newRow("playlist") << QByteArray("#EXTM3U\nhttp://h/a.flv\n") << MovieContainer::Refused;
    QTest::newRow("ffconcat") << QByteArray("ffconcat version 1.0\nfile a.flv\n") << MovieContainer::Refused;
    QTest::newRow("Matroska") << QByteArray("\x1a\x45\xdf\xa3\x9f\x42\x86\x81", 8) << MovieContainer::Refused;
}

void TestMovieContainer::localFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MovieContainer, container);
    const QString path = m_dir.filePath(QStringLiteral("movie.flv"));
    QFile file(path);
    // Every row writes the same path, so what the row before left must go: the 3 bytes of the bare
    // FLV signature follow a row of 9.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Closing writes out QFile's buffer; the sniffing is given only the path and could otherwise
    // find too few bytes there.
    file.close();
    QCOMPARE(SniffMovieContainer(path), container);
    QCOMPARE(SniffMovieContainer(QUrl::fromLocalFile(path).toString()), container);
}

void TestMovieContainer::otherSources_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<MovieContainer>("container");
    QTest::newRow("http") << "http://127.0.0.1:1/a.flv" << MovieContainer::Either;
    QTest::newRow("https") << "https://h/a.f4v" << MovieContainer::Either;
    QTest::newRow("rtmp") << "rtmp://h/live/stream" << MovieContainer::Either;
    QTest::newRow("ftp") << "ftp://h/a.flv" << MovieContainer::Either;
    QTest::newRow("missing file") << "/nonexistent/a.flv" << MovieContainer::Refused;
    QTest::newRow("missing file URL") << "file:///nonexistent/a.flv" << MovieContainer::Refused;
    QTest::newRow("folder") << "/" << MovieContainer::Refused;
    // This device never runs out of bytes, so only a bounded read can give an answer.
    QTest::newRow("endless zeros") << "/dev/zero" << MovieContainer::Refused;
    QTest::newRow("pipe") << "(fifo)" << MovieContainer::Either;
}

void TestMovieContainer::otherSources()
{
    QFETCH(QString, location);
    QFETCH(MovieContainer, container);
    if (location == "(fifo)") {
        location = m_dir.filePath(QStringLiteral("pipe.flv"));
        // mkfifo fails on a path that exists, so only one row may use this placeholder.
        QCOMPARE(::mkfifo(QFile::encodeName(location).constData(), 0600), 0);
    }
    // A pipe with no writer must not hold the caller up.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(SniffMovieContainer(location), container);
    QVERIFY(timer.elapsed() < 1000);
}

void TestMovieContainer::loggedFailureReason_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    // Two TLS libraries word the same fault differently; both lines must end in this one sentence.
    const QString untrusted = QStringLiteral("The server's certificate is not trusted.");
    QTest::newRow("GnuTLS, untrusted") << "tls: Peer certificate failed verification\n" << untrusted;
    QTest::newRow("OpenSSL, untrusted") << "tls: error:0A000086:SSL routines::certificate verify failed\n" << untrusted;
    QTest::newRow("GnuTLS, other host") << "tls: The certificate's owner does not match hostname localhost\n"
                                        << "The server's certificate is for another host.";
    QTest::newRow("refused connection")
        << "tcp: Connection to tcp://127.0.0.1:1935?tcp_nodelay=0 failed: Connection refused\n" << "Connection refused.";
    QTest::newRow("not about the source") << "Failed to open http://h/a.flv.\n" << "";
    QTest::newRow("empty") << "" << "";
}

void TestMovieContainer::loggedFailureReason()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    QCOMPARE(LoggedFailureReason(line), reason);
}

QTEST_MAIN(TestMovieContainer)
#include "tst_moviecontainer.moc"
