/*
 * Plays movies over https from servers on this machine and checks that the certificate alone
 * decides whether pictures appear. Before the first test, a clip, an authority and three server
 * certificates are made in one temporary directory. A test then picks the certificate its server
 * presents and may point SSL_CERT_FILE at the authority before it makes the movie. That variable
 * and the server process outlast a test function, so cleanup() undoes both after every row. The
 * openssl program has to be on the path.
 */
#include "drawntext.h"
#include "platform/movie/moviewidget.h"
#include "support/flvfixture.h"
#include "support/nginxserver.h"
#include "support/windowleakcheck.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = 15000;

// Runs openssl with arguments in folder; true when it succeeded.
bool OpenSsl(const QString& folder, const QStringList& arguments, QString* errorText)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    // openssl reports its errors on standard error; merged, they are part of what readAll()
    // returns below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is false both on a timeout and when the program could not be started, and
    // an exit code means something only after a normal exit.
    const bool done = openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit
        && openssl.exitCode() == 0;
    if (!done)
        *errorText = QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString();
    return done;
}

// Listening without a port number lets the system pick a free one. The probe gives it up when it
// is destroyed on return, so the caller should bind it straight away.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

// https sources are played only from servers whose certificate the trust store
// vouches for; a failing one is named in the movie's message.
class TestMovieTls : public QObject {
    Q_OBJECT

private slots:
    // Qt Test knows these three by name: the first runs once before all tests, the other two
    // before and after each test function, for every data row.
    void initTestCase();
    void init();
    void cleanup();

    void certificateDecides_data();
    void certificateDecides();
    void trustedServerSeeksFromKeyframe();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    bool startServer(const QString& certificate, const QString& key);

    QTemporaryDir m_dir;
    // Null unless startServer() was called, as in the test that uses NginxServer.
    std::unique_ptr<QProcess> m_server;
    quint16 m_port = 0;
    WindowLeakCheck m_windows;
};

void TestMovieTls::init()
{
    m_windows.start();
}

void TestMovieTls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(!MakeFlvFixture(path("clip.flv"), {FlvCodecs::H264Aac, 3, {320, 240}}, &error).isEmpty(), qPrintable(error));

    const QString folder = m_dir.path();
    // A certificate authority of the test's own, and server certificates for
    // 127.0.0.1: one it signed, one it signed for another host, one self-signed.
    QVERIFY2(OpenSsl(folder, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Korvalo Test CA",
                              "-keyout", "ca.key", "-out", "ca.pem"}, &error), qPrintable(error));
    // Each certificate can fail for one reason only: "otherhost" is signed by the same authority
    // as "trusted" and differs in the host it names.
    const struct {
        const char* name;
        const char* host;
    } signedCertificates[] = {{"trusted", "IP:127.0.0.1"}, {"otherhost", "DNS:example.org"}};
    for (const auto& [name, host] : signedCertificates) {
        const QString base = QString::fromLatin1(name);
        QFile extensions(path(base + ".ext"));
        QVERIFY(extensions.open(QIODevice::WriteOnly));
        // The address the client connects to is matched against this extension; the common name,
        // here just "trusted" or "otherhost", is no host.
        extensions.write(QByteArray("subjectAltName=") + host + "\n");
        // Writes out the buffered text before openssl, a separate process, reads the file.
        extensions.close();
        QVERIFY2(OpenSsl(folder, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + base, "-keyout", base + ".key",
                                  "-out", base + ".csr"}, &error), qPrintable(error));
        QVERIFY2(OpenSsl(folder, {"x509", "-req", "-in", base + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                                  "-CAcreateserial", "-days", "2", "-extfile", base + ".ext", "-out", base + ".pem"}, &error),
                 qPrintable(error));
    }
    // Names the right address, so that only the missing trust can make it fail.
    QVERIFY2(OpenSsl(folder, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", "self.key", "-out", "self.pem"}, &error),
             qPrintable(error));
}

void TestMovieTls::cleanup()
{
    if (m_server) {
        m_server->kill();
        m_server->waitForFinished();
        m_server.reset();
    }
    // Left set, it would make the test's authority trusted in later rows that expect a refusal.
    qunsetenv("SSL_CERT_FILE");
    // Comes last because a failing QVERIFY returns at once and would skip the steps above. The
    // test's local movie is already destroyed here, so a window still found has outlived it.
    QVERIFY(m_windows.noneLeft());
}

// Serves m_dir with a certificate and key given as file names inside it. A started process need
// not be listening yet, so true is returned only once a connection succeeds; false means that
// openssl did not start, ended early or took longer than ten seconds.
bool TestMovieTls::startServer(const QString& certificate, const QString& key)
{
    // openssl's own web server answers GET /name with the file name in its folder.
    m_port = FreePort();
    m_server = std::make_unique<QProcess>();
    m_server->setWorkingDirectory(m_dir.path());
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->start(QStringLiteral("openssl"), {"s_server", "-quiet", "-accept", QString::number(m_port), "-cert",
                                                certificate, "-key", key, "-WWW"});
    if (!m_server->waitForStarted())
        return false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        // Serves as the pause between two attempts and also notices a server that has quit, for
        // which waiting on would be useless.
        if (m_server->waitForFinished(100))
            return false;
    }
    return false;
}

void TestMovieTls::certificateDecides_data()
{
    // Base name of the pair to serve: "self" stands for self.pem and self.key.
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("testTrustStore");
    // Shown under "This movie cannot be played."; empty: the movie plays.
    QTest::addColumn<QString>("reason");

    const QString untrusted = QStringLiteral("The server's certificate is not trusted.");
    QTest::newRow("self-signed") << "self" << false << untrusted;
    QTest::newRow("own authority, not in the trust store") << "trusted" << false << untrusted;
    QTest::newRow("own authority in the trust store") << "trusted" << true << "";
    // Trusting one authority must not vouch for a certificate it did not sign.
    QTest::newRow("self-signed, another authority in the trust store") << "self" << true << untrusted;
    QTest::newRow("trusted, for another host")
        << "otherhost" << true << "The server's certificate is for another host.";
}

void TestMovieTls::certificateDecides()
{
    QFETCH(QString, certificate);
    QFETCH(bool, testTrustStore);
    QFETCH(QString, reason);
    QVERIFY(startServer(certificate + ".pem", certificate + ".key"));
    // Set in this process, where the movie plays, and before the movie is made, so that it is in
    // place when the server's certificate is checked.
    if (testTrustStore)
        qputenv("SSL_CERT_FILE", QFile::encodeName(path("ca.pem")));

    MovieWidget movie(std::make_unique<MoviePlayer>(QStringLiteral("https://127.0.0.1:%1/clip.flv").arg(m_port), true));
    movie.resize(500, 395);
    movie.show();
    if (reason.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(movie.framesRendered() > 0, Timeout);
        // A first frame could still be followed by a stall; passing half a second shows that the
        // clip goes on playing.
        QTRY_VERIFY_WITH_TIMEOUT(movie.position() > 0.5, Timeout);
        QVERIFY(movie.message().isEmpty());
    } else {
        const QString message = QStringLiteral("This movie cannot be played.");
        QTRY_COMPARE_WITH_TIMEOUT(movie.failureReason(), reason, Timeout);
        QCOMPARE(movie.message(), message);
        QCOMPARE(movie.framesRendered(), 0);
        QString why;
        // Grabs the picture anew on each try, as the text may be painted later than the reason is
        // set; why keeps what the last try found.
        QTRY_VERIFY2_WITH_TIMEOUT(ShowsTextLines(movie.grab(movie.pictureRect()).toImage(), movie.font(), {message, reason},
                                                 true, &why),
                                  qPrintable(why), Timeout);
    }
}

void TestMovieTls::trustedServerSeeksFromKeyframe()
{
    // At 50 kB/s, reading this file up to the place sought takes over half a
    // minute; played from the keyframe before it, the seek lands at once.
    NginxServer server({.rateLimitKilobytes = 50, .certificate = path("trusted.pem"), .key = path("trusted.key")});
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    QString error;
    QVERIFY2(!MakeFlvFixture(QDir(server.folder()).filePath("long.flv"), {FlvCodecs::H264Aac, 60, {320, 240}, "flv", true, 600},
                             &error)
                  .isEmpty(),
             qPrintable(error));
    qputenv("SSL_CERT_FILE", QFile::encodeName(path("ca.pem")));

    MovieWidget movie(std::make_unique<MoviePlayer>(server.httpsUrl("long.flv"), true));
    movie.resize(500, 395);
    movie.show();
    // Waits for the length as well, so that the seek to 48 s starts with the 60 s movie known to
    // reach that far.
    QTRY_VERIFY_WITH_TIMEOUT(movie.framesRendered() > 0 && movie.duration() > 55, Timeout);
    movie.seek(48);
    // Pictures shown from there, not only the time asked for.
    int framesThere = -1;
    // The first half notes the frame count once the position passes 38 s, and its comma expression
    // yields false so that the waiting goes on. The second half then asks for more than five
    // further frames: noted at 40, it holds from 46. The limit lies ten seconds before the target
    // because the seek may land on an earlier keyframe.
    QTRY_VERIFY_WITH_TIMEOUT((framesThere < 0 && movie.position() > 38 && (framesThere = movie.framesRendered(), false))
                                 || (framesThere >= 0 && movie.position() > 38 && movie.framesRendered() > framesThere + 5),
                             Timeout);
    QVERIFY(movie.message().isEmpty());
}

// Widgets are shown and grabbed here, so this needs the full application object and a platform to
// show windows on.
QTEST_MAIN(TestMovieTls)
#include "tst_movietls.moc"
