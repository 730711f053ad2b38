// A movie that cannot be played says why under its message, in a sentence
// read from the picture as drawn; its greyed bar shows the sound kept.

#include "drawntext.h"
#include "platform/movie/moviecontrols.h"
#include "platform/movie/movieteardown.h"
#include "platform/movie/moviewidget.h"
#include "platform/movie/soundlevel.h"
#include "support/flvfixture.h"
#include "support/testhttpserver.h"
#include "support/unprivileged.h"
#include "support/windowleakcheck.h"

#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

// In milliseconds, and only an upper bound: the waiting macros go on as soon as their condition
// holds.
constexpr int Timeout = 15000;
// The program's 15 s without anything from the source, and some room.
constexpr int StallGivenUp = 25000;
const QString CannotPlay = QStringLiteral("This movie cannot be played.");
const QByteArray HtmlPage = "<!DOCTYPE html>\n<html><head><title>Not found</title></head><body>gone</body></html>\n";

// Takes the picture area alone, without the control bar, so text on the bar cannot be taken for
// the message.
QImage Picture(MovieWidget& movie)
{
    return movie.grab(movie.pictureRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestMovieFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reasonShownUnderMessage_data();
    void reasonShownUnderMessage();
    void damagedMovieIsNotCalledAnotherKind();
    void refusedMovieBarShowsKeptSound_data();
    void refusedMovieBarShowsKeptSound();

private:
    // The level is handed on as a plain pointer, so it stays the caller's and has to outlive the
    // movie.
    std::unique_ptr<MovieWidget> show(const QString& source, SoundLevel* sound = nullptr);
    QString fixture(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes, QFile::Permissions permissions = {});

    QTemporaryDir m_dir;
    // The whole of a generated clip, from which the tests make unreadable, deleted and cut copies.
    QByteArray m_movie;
    WindowLeakCheck m_windows;
};

void TestMovieFailures::init()
{
    m_windows.start();
}

void TestMovieFailures::cleanup()
{
    // libmpv of the test's movie is gone before the next test, or the process, starts.
    QTRY_COMPARE_WITH_TIMEOUT(TeardownsRunning(), 0, Timeout);
    // Checked only after the teardowns have ended.
    QVERIFY(m_windows.noneLeft());
}

void TestMovieFailures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Reached by the unprivileged user too, so only a file's own bits keep it out.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                    | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    QString error;
    // An empty result means the clip could not be made; the error text then says why.
    QVERIFY2(!MakeFlvFixture(fixture("clip.flv"), {FlvCodecs::H264Aac, 2, {320, 240}}, &error).isEmpty(), qPrintable(error));
    QFile clip(fixture("clip.flv"));
    QVERIFY(clip.open(QIODevice::ReadOnly));
    m_movie = clip.readAll();
}

// Returns without waiting for the window or the movie. What follows in a test has to wait for the
// state it needs.
std::unique_ptr<MovieWidget> TestMovieFailures::show(const QString& source, SoundLevel* sound)
{
    auto movie = std::make_unique<MovieWidget>(std::make_unique<MoviePlayer>(source, true, QString(), sound));
    movie->resize(500, 395);
    movie->show();
    return movie;
}

void TestMovieFailures::write(const QString& name, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(fixture(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    // Given last, because the permissions may shut out the very access the writing needed. The
    // default, no permissions, leaves the file as it was created.
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

void TestMovieFailures::reasonShownUnderMessage_data()
{
    // Most of these are keys for the branches in the test, not locations: files and server ports
    // are known only when the row runs.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("reason");
    QTest::newRow("server answers 404") << "404" << "The server answered 404 Not Found.";
    QTest::newRow("connection refused") << "closed port" << "Connection refused.";
    QTest::newRow("rtmp connection refused") << "rtmp closed port" << "Connection refused.";
    QTest::newRow("file without read permission") << "unreadable" << "Permission denied.";
    QTest::newRow("favourite whose file is gone") << "deleted" << "File not found.";
    QTest::newRow("folder") << "folder" << "Is a directory.";
    QTest::newRow("server that never answers") << "silent" << "Nothing arrived for 15 seconds.";
    QTest::newRow("web page from a server") << "html over http" << "Not an FLV or MP4 movie.";
    QTest::newRow("web page saved as .flv") << "html file" << "Not an FLV or MP4 movie.";
}

void TestMovieFailures::reasonShownUnderMessage()
{
    QFETCH(QString, source);
    QFETCH(QString, reason);
    TestHttpServer server;
    QVERIFY(server.isListening());
    // Taken while the server listens, so after a close() the address still names a port where
    // nobody answers.
    QString location = server.url("clip.flv");
    int timeout = Timeout;
    std::unique_ptr<MovieWidget> movie;
    if (source == QLatin1String("404")) {
        server.reply() = {.status = 404};
    } else if (source == QLatin1String("closed port")) {
        server.close();
    } else if (source == QLatin1String("rtmp closed port")) {
        server.close();
        location = QStringLiteral("rtmp://127.0.0.1:%1/live/clip").arg(server.port());
    } else if (source == QLatin1String("unreadable")) {
        // The owner may write but not read, so the file exists and opening it for reading is what
        // fails.
        write("unreadable.flv", m_movie, QFile::WriteOwner);
        location = fixture("unreadable.flv");
        // As root, permission bits would let the movie read it.
        EffectivelyUnprivileged unprivileged;
        // The movie has to be made within this block, while the guard above is in force. That is
        // why the common show() further down is skipped when a movie exists already.
        movie = show(location);
    } else if (source == QLatin1String("deleted")) {
        write("deleted.flv", m_movie);
        // Written and then removed, so the path is one that did hold a movie.
        QVERIFY(QFile::remove(fixture("deleted.flv")));
        location = fixture("deleted.flv");
    } else if (source == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir.path()).mkpath("folder.flv"));
        location = fixture("folder.flv");
    } else if (source == QLatin1String("silent")) {
        server.reply() = {.silent = true};
        // The reason comes only after 15 seconds of silence, which the usual timeout of the same
        // length could just miss.
        timeout = StallGivenUp;
    } else if (source == QLatin1String("html over http")) {
        server.reply() = {.bodies = {HtmlPage}, .contentType = "text/html"};
    } else {
        write("page.flv", HtmlPage);
        location = fixture("page.flv");
    }
    if (!movie)
        movie = show(location);
    QTRY_COMPARE_WITH_TIMEOUT(movie->failureReason(), reason, timeout);
    QCOMPARE(movie->message(), CannotPlay);
    QCOMPARE(movie->framesRendered(), 0);
    // Both lines are seen: the message where it always was, the reason under it.
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsTextLines(Picture(*movie), movie->font(), {CannotPlay, reason}, true, &why),
                              qPrintable(why), Timeout);
}

void TestMovieFailures::damagedMovieIsNotCalledAnotherKind()
{
    // An FLV cut after its header is an FLV: no reason is made up for it.
    write("header.flv", m_movie.left(13));
    // Those 13 bytes are the 9-byte FLV header and the 4-byte size field after it. The signature
    // is there, but no tag follows.
    auto movie = show(fixture("header.flv"));
    QTRY_COMPARE_WITH_TIMEOUT(movie->message(), CannotPlay, Timeout);
    // Any reason would come with the failure's own events, well within this.
    QTest::qWait(500);
    // A null QString equals an empty one, so either passes.
    QCOMPARE(movie->failureReason(), QString());
    QString why;
    QVERIFY2(ShowsTextLines(Picture(*movie), movie->font(), {CannotPlay}, true, &why), qPrintable(why));
}

void TestMovieFailures::refusedMovieBarShowsKeptSound_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("muted");
    // The scheme marks this as a location to use as it stands; names without one are looked up in
    // the test folder. The last row's file is never written.
    QTest::newRow("refused scheme") << "lavfi://testsrc" << false;
    QTest::newRow("web page saved as .flv, muted") << "page.flv" << true;
    QTest::newRow("missing file, muted") << "missing.flv" << true;
}

void TestMovieFailures::refusedMovieBarShowsKeptSound()
{
    QFETCH(QString, source);
    QFETCH(bool, muted);
    write("page.flv", HtmlPage);
    // Declared before the movie and so destroyed after it, as the movie is given a pointer to it.
    SoundLevel sound;
    // Set before the movie exists, so the bar can have these values only from the kept level.
    sound.set(45, muted);
    auto movie = show(source.contains(QLatin1String("://")) ? source : fixture(source), &sound);
    QTRY_COMPARE_WITH_TIMEOUT(movie->message(), CannotPlay, Timeout);
    auto* controls = movie->findChild<MovieControls*>();
    auto* volume = controls->findChild<QSlider*>("volume");
    // The bar is greyed, yet must still show the volume and mute state kept.
    QVERIFY(!volume->isEnabled());
    QCOMPARE(volume->value(), 45);
    QCOMPARE(controls->isMuted(), muted);
    // Nothing the refused movie did changed what is kept.
    QCOMPARE(sound.volume(), 45);
    QCOMPARE(sound.isMuted(), muted);
}

QTEST_MAIN(TestMovieFailures)
#include "tst_moviefailures.moc"
