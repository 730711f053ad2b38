// Broken movies played one after the other in one process: none may crash the
// program, leave the movie without an answer, stall the user-interface thread
// or leave a thread or a file descriptor behind.
//
// KORVALO_MUTANTS sets how many are played (60 by default), KORVALO_MUTANT_SEED
// the seed (printed, so a failing run can be repeated).

#include "flvmutator.h"
#include "platform/movie/movieteardown.h"
#include "platform/movie/moviewidget.h"
#include "support/flvfixture.h"
#include "support/stallwatch.h"
#include "support/windowleakcheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A movie that has neither shown a frame, played sound nor shown its message
// by then is taken for hung.
constexpr int AnswerBound = 10000;
// How long each mutant is watched playing once it has answered.
constexpr int PlayTime = 600;
// Far above any designed pause: a stall this long is a fault, not a slow machine.
constexpr qint64 StallBound = 3000;

int EnvironmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

qsizetype Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

qsizetype Threads() { return Entries(QStringLiteral("/proc/self/task")); }
qsizetype Descriptors() { return Entries(QStringLiteral("/proc/self/fd")); }

bool Answered(const MovieWidget& movie)
{
    return !movie.message().isEmpty() || movie.framesRendered() > 0 || movie.position() > 0;
}

} // namespace

class TestBrokenMovies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mutantsPlayOneAfterAnother();

private:
    std::unique_ptr<MovieWidget> play(const QString& path);
    void settle(qsizetype threads, qsizetype descriptors);

    QTemporaryDir m_dir;
    QList<QByteArray> m_flvs;
    QList<QPair<QString, QByteArray>> m_others;
    WindowLeakCheck m_windows;
};

void TestBrokenMovies::init()
{
    m_windows.start();
}

void TestBrokenMovies::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestBrokenMovies::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const FlvCodecs codecs : {FlvCodecs::SorensonMp3, FlvCodecs::H264Aac, FlvCodecs::ScreenVideoAdpcm}) {
        const QString path = m_dir.filePath(QStringLiteral("intact%1.flv").arg(m_flvs.size()));
        QString error;
        QVERIFY2(!MakeFlvFixture(path, {codecs, 1.0, {160, 120}}, &error).isEmpty(), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_flvs.append(file.readAll());
        QVERIFY(FlvMutator::TagOffsets(m_flvs.last()).size() > 20);
    }

    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                            "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "libx264",
                                            "-pix_fmt", "yuv420p", "-f", "matroska", m_dir.filePath("movie.mkv")});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAll().constData());
    // A movie in a container that is neither FLV nor ISO media (MP4 plays).
    QFile matroska(m_dir.filePath("movie.mkv"));
    QVERIFY(matroska.open(QIODevice::ReadOnly));

    // Each names an intact movie that a player reading it by content would play.
    const QByteArray intact = m_dir.filePath("intact0.flv").toUtf8();
    m_others = {
        {"a Matroska movie", matroska.readAll()},
        {"an M3U playlist", "#EXTM3U\n#EXTINF:1,clip\n" + intact + "\n"},
        {"a plain playlist", intact + "\n" + intact + "\n"},
        {"an EDL", "# mpv EDL v0\n" + intact + ",0,1\n"},
        {"an ffconcat list", "ffconcat version 1.0\nfile '" + intact + "'\n"},
        {"a PLS playlist", "[playlist]\nFile1=" + intact + "\nNumberOfEntries=1\n"},
    };
}

std::unique_ptr<MovieWidget> TestBrokenMovies::play(const QString& path)
{
    auto movie = std::make_unique<MovieWidget>(std::make_unique<MoviePlayer>(path, true));
    movie->resize(500, 395);
    movie->show();
    return movie;
}

// Waits until libmpv's threads and files of the movies played so far are gone.
void TestBrokenMovies::settle(qsizetype threads, qsizetype descriptors)
{
    QTRY_VERIFY2_WITH_TIMEOUT(Threads() <= threads,
                              qPrintable(QStringLiteral("%1 threads, %2 before").arg(Threads()).arg(threads)), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(Descriptors() <= descriptors,
                              qPrintable(QStringLiteral("%1 descriptors, %2 before").arg(Descriptors()).arg(descriptors)),
                              20000);
}

void TestBrokenMovies::mutantsPlayOneAfterAnother()
{
    const int count = EnvironmentNumber("KORVALO_MUTANTS", 60);
    const int seed = EnvironmentNumber("KORVALO_MUTANT_SEED", 20261215);
    qInfo("%d mutants from seed %d (KORVALO_MUTANTS, KORVALO_MUTANT_SEED)", count, seed);

    // What libmpv keeps for the whole process (sound output, decoders' pools)
    // is there once a movie of each kind has played.
    for (int i = 0; i < m_flvs.size(); ++i) {
        auto movie = play(m_dir.filePath(QStringLiteral("intact%1.flv").arg(i)));
        QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, AnswerBound);
    }
    // Their teardowns run on threads of their own: counted once none is left.
    QTRY_COMPARE_WITH_TIMEOUT(TeardownsRunning(), 0, 20000);
    const qsizetype threads = Threads();
    const qsizetype descriptors = Descriptors();

    FlvMutator mutator(std::uint32_t(seed), m_flvs, m_others);
    StallWatch stalls;
    int refused = 0;
    int showedFrames = 0;
    qint64 slowestTeardown = 0;
    const QString path = m_dir.filePath("mutant.flv");
    for (int i = 0; i < count; ++i) {
        const FlvMutator::Mutant mutant = mutator.next();
        const QString what = QStringLiteral("mutant %1 (%2)").arg(i).arg(mutant.description);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(mutant.bytes), mutant.bytes.size());
        file.close();

        auto movie = play(path);
        QTRY_VERIFY2_WITH_TIMEOUT(Answered(*movie), qPrintable(what + " never answered"), AnswerBound);
        if (mutant.notFlv) {
            QTRY_VERIFY2_WITH_TIMEOUT(!movie->message().isEmpty(), qPrintable(what + " was not refused"), AnswerBound);
            QVERIFY2(movie->framesRendered() == 0, qPrintable(what + " showed frames"));
        }
        // Watched playing for a while, unless it is refused first.
        refused += QTest::qWaitFor([&] { return !movie->message().isEmpty(); }, PlayTime);
        showedFrames += movie->framesRendered() > 0;

        QElapsedTimer teardown;
        teardown.start();
        movie.reset();
        slowestTeardown = qMax(slowestTeardown, teardown.elapsed());
        QVERIFY2(stalls.longest() < StallBound, qPrintable(what + QStringLiteral(": the user-interface thread stalled %1 ms")
                                                                 .arg(stalls.longest())));
    }
    settle(threads, descriptors);
    qInfo("%d mutants played: %d refused with the message, %d showed frames; longest stall of the "
          "user-interface thread %lld ms, slowest teardown %lld ms",
          count, refused, showedFrames, stalls.longest(), slowestTeardown);
}

QTEST_MAIN(TestBrokenMovies)
#include "tst_brokenmovies.moc"
