#include "platform/flv/flvtagscan.h"
#include "platform/movie/moviewidget.h"
#include "support/flvfixture.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <bit>
#include <memory>

namespace {

constexpr int Timeout = 15000;

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool RunFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The times of the file's keyframes, in the movie's time.
QList<double> KeyframeTimes(const QByteArray& flv)
{
    const std::optional<FlvHeader> header = ReadFlvHeader(flv);
    QList<double> times;
    if (!header)
        return times;
    for (const FlvTag& tag : ScanFlvTags(QByteArrayView(flv).sliced(header->mediaOffset), header->mediaOffset)) {
        if (tag.keyframe)
            times << (tag.timeMs - header->firstTimeMs) / 1000.0;
    }
    return times;
}

// Every position of the keyframe index moved `miss` bytes on, into the tags listed.
QByteArray IndexMissing(QByteArray flv, qint64 miss)
{
    const QByteArray key = QByteArray("\x00\x0d" "filepositions" "\x0a", 16);
    const qsizetype at = flv.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype first = at + key.size() + 4;
    const quint32 count = qFromBigEndian<quint32>(flv.constData() + at + key.size());
    for (quint32 i = 0; i < count; ++i) {
        char* field = flv.data() + first + i * 9 + 1;
        const double position = std::bit_cast<double>(qFromBigEndian<quint64>(field)) + double(miss);
        qToBigEndian(std::bit_cast<quint64>(position), field);
    }
    return flv;
}

// The movie as a recorder that stopped without finishing it leaves it: no
// length in its header, its last tag cut.
QByteArray CutRecording(QByteArray flv, qint64 cut)
{
    static const QByteArray key("\x00\x08" "duration" "\x00", 11);
    const qsizetype at = flv.indexOf(key);
    if (at >= 0)
        flv.replace(at + key.size(), 8, QByteArray(8, '\0'));
    return flv.chopped(cut);
}

// The frame ffmpeg decodes at `seconds`, fitted into `area` as the movie
// letterboxes it. matrix: how its colours are made ("bt601", "bt709"), as the
// files say nothing and players guess from the picture's size.
QImage Reference(const QString& flv, double seconds, QSize area, const QString& folder, const QString& matrix)
{
    const QString png = QStringLiteral("%1/frame-%2-%3.png").arg(folder).arg(seconds, 0, 'f', 3).arg(matrix);
    if (!RunFfmpeg({"-ss", QString::number(seconds, 'f', 3), "-i", flv, "-frames:v", "1", "-vf",
                    "scale=in_color_matrix=" + matrix + ",format=rgb24", "-f", "image2", png}))
        return {};
    const QImage frame(png);
    QImage fitted(area, QImage::Format_RGB32);
    fitted.fill(Qt::black);
    const QSize size = frame.size().scaled(area, Qt::KeepAspectRatio);
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size), frame);
    return fitted;
}

// How far apart two pictures of one size look: the mean difference of their
// channels, 0 to 255, at a size where scaling blur no longer counts.
double Difference(const QImage& a, const QImage& b)
{
    const QImage small1 = a.scaled(80, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage small2 = b.scaled(80, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            const QRgb p = small1.pixel(x, y);
            const QRgb q = small2.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (80 * 60 * 3);
}

QImage Picture(MovieWidget& movie)
{
    return movie.grab(movie.pictureRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Seeks in local FLVs land as network ones do: without a usable keyframe index
// on the keyframe at or before the target, found by reading the file's tags;
// with one, or near what libmpv has read, where asked. Each is checked by the
// time the movie shows and by its picture, beside ffmpeg's frame of that time.
class TestLocalFlvSeek : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void seekLands_data();
    void seekLands();

private:
    QTemporaryDir m_dir;
};

void TestLocalFlvSeek::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    const QString plain = m_dir.filePath("plain.flv");
    // No keyframe index, as ffmpeg and live recorders write it; a keyframe every 2 s.
    QVERIFY2(!MakeFlvFixture(plain, {.codecs = FlvCodecs::H264Aac, .seconds = 60, .videoKilobits = 400, .keyframeInterval = 50},
                             &error).isEmpty(),
             qPrintable(error));
    const QString indexed = m_dir.filePath("indexed.flv");
    QVERIFY(RunFfmpeg({"-i", plain, "-c", "copy", "-flvflags", "add_keyframe_index", "-f", "flv", indexed}));
    const QByteArray nowhere = IndexMissing(ReadFile(indexed), 7);
    QVERIFY(!nowhere.isEmpty());
    QVERIFY(WriteFile(m_dir.filePath("nowhere.flv"), nowhere));
    QVERIFY(WriteFile(m_dir.filePath("cut.flv"), CutRecording(ReadFile(plain), 1500)));
    // HD pictures of noise at a high rate: the first keyframe alone is many
    // times a read around a guess.
    QVERIFY(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=20,noise=alls=12:allf=t",
                       "-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-c:v", "libx264", "-preset", "veryfast",
                       "-pix_fmt", "yuv420p", "-b:v", "8000k", "-g", "50", "-c:a", "aac", "-shortest", "-f", "flv",
                       m_dir.filePath("large.flv")}));
    const QByteArray large = ReadFile(m_dir.filePath("large.flv"));
    const std::optional<FlvHeader> header = ReadFlvHeader(large);
    QVERIFY(header);
    const std::vector<FlvTag> tags = ScanFlvTags(QByteArrayView(large).sliced(header->mediaOffset), header->mediaOffset);
    const auto firstKeyframe = std::find_if(tags.begin(), tags.end(), [](const FlvTag& tag) { return tag.keyframe; });
    QVERIFY(firstKeyframe != tags.end() && firstKeyframe->size > 256 * 1024);
}

void TestLocalFlvSeek::seekLands_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("frames"); // the same pictures, for ffmpeg's reference
    QTest::addColumn<double>("share");   // of the length
    QTest::addColumn<bool>("onKeyframe"); // else where asked
    QTest::addColumn<bool>("hd");

    QTest::newRow("no index, to 95 %") << "plain.flv" << "plain.flv" << 0.95 << true << false;
    QTest::newRow("no index, to 51 %") << "plain.flv" << "plain.flv" << 0.51 << true << false;
    // Within what libmpv reads on from cheaply, its own seek lands where asked.
    QTest::newRow("no index, near the start") << "plain.flv" << "plain.flv" << 0.1 << false << false;
    QTest::newRow("index pointing nowhere") << "nowhere.flv" << "plain.flv" << 0.95 << true << false;
    QTest::newRow("index that is right") << "indexed.flv" << "plain.flv" << 0.95 << false << false;
    QTest::newRow("truncated last tag, no length") << "cut.flv" << "plain.flv" << 0.95 << true << false;
    QTest::newRow("H.264 with a large first keyframe") << "large.flv" << "large.flv" << 0.95 << true << true;
}

void TestLocalFlvSeek::seekLands()
{
    QFETCH(QString, file);
    QFETCH(QString, frames);
    QFETCH(double, share);
    QFETCH(bool, onKeyframe);
    QFETCH(bool, hd);

    const QString path = m_dir.filePath(file);
    const QList<double> keyframes = KeyframeTimes(ReadFile(m_dir.filePath(frames)));
    QVERIFY(keyframes.size() > 5);
    // ffmpeg's files start at 0.
    const double length = ScanFlvTags(ReadFile(path), 0).back().timeMs / 1000.0;

    // Paused, so the picture shown is the one landed on.
    auto movie = std::make_unique<MovieWidget>(std::make_unique<MoviePlayer>(path, false));
    movie->resize(500, 395);
    movie->show();
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0 && movie->duration() > 0, Timeout);
    // The length is the file's, up to its last whole tag, whatever its header says.
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(movie->duration() - length) < 0.5,
                              qPrintable(QStringLiteral("%1 against %2").arg(movie->duration()).arg(length)), Timeout);
    const double target = share * movie->duration();
    double landing = target;
    if (onKeyframe) {
        landing = keyframes.first();
        for (const double time : keyframes)
            landing = time <= target ? time : landing;
    }

    const int framesBefore = movie->framesRendered();
    movie->seek(target);
    // A keyframe's tag has its decoding time; the picture shows a little later.
    const auto there = [&] {
        return onKeyframe ? movie->position() >= landing - 0.05 && movie->position() < landing + 0.2
                          : qAbs(movie->position() - landing) < 0.1;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(there() && movie->framesRendered() > framesBefore,
                              qPrintable(QStringLiteral("at %1, landing at %2 wanted").arg(movie->position()).arg(landing)),
                              Timeout);
    QVERIFY(movie->message().isEmpty());
    QVERIFY(movie->isPaused());

    // The picture is that time's, and unlike the one a keyframe before.
    const QSize area = movie->pictureRect().size();
    // libmpv takes HD pictures as BT.709, others as BT.601.
    const QString matrix = hd ? "bt709" : "bt601";
    const QImage wanted = Reference(m_dir.filePath(frames), landing, area, m_dir.path(), matrix);
    const QImage earlier = Reference(m_dir.filePath(frames), std::max(0.0, landing - 2), area, m_dir.path(), matrix);
    QVERIFY(!wanted.isNull() && !earlier.isNull());
    const double apart = Difference(wanted, earlier);
    QTRY_VERIFY2_WITH_TIMEOUT(Difference(Picture(*movie), wanted) < apart / 3,
                              qPrintable(QStringLiteral("%1 from the frame wanted, %2 between it and one 2 s before")
                                             .arg(Difference(Picture(*movie), wanted)).arg(apart)),
                              Timeout);

    // And it plays on from there.
    movie->togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > landing + 1, Timeout);
    QVERIFY(movie->message().isEmpty());
}

QTEST_MAIN(TestLocalFlvSeek)
#include "tst_localflvseek.moc"
