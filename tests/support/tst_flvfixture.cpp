/*
 * Makes a one-second clip for each codec pair and has ffprobe, an outside program, name the
 * streams and the container it finds. The data rows pair a FlvCodecs value, carried as an int,
 * with the names ffprobe uses; the test turns the int back into the enum to make the clip.
 */
#include "support/flvfixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The fixtures other tests play must really be FLV files in the codecs named.
class TestFlvFixture : public QObject {
    Q_OBJECT

private slots:
    void makesFlvInCodecs_data();
    void makesFlvInCodecs();
};

void TestFlvFixture::makesFlvInCodecs_data()
{
    QTest::addColumn<int>("codecs");
    QTest::addColumn<QString>("streams");
    QTest::newRow("sorenson + mp3") << int(FlvCodecs::SorensonMp3) << "flv1,mp3";
    QTest::newRow("h264 + aac") << int(FlvCodecs::H264Aac) << "h264,aac";
    QTest::newRow("screen video + nellymoser") << int(FlvCodecs::ScreenVideoNelly) << "flashsv,nellymoser";
    QTest::newRow("sorenson + adpcm") << int(FlvCodecs::SorensonAdpcm) << "flv1,adpcm_swf";
    QTest::newRow("screen video + adpcm") << int(FlvCodecs::ScreenVideoAdpcm) << "flashsv,adpcm_swf";
}

void TestFlvFixture::makesFlvInCodecs()
{
    QFETCH(int, codecs);
    QFETCH(QString, streams);
    QTemporaryDir dir;
    QString error;
    const QString file = MakeFlvFixture(dir.filePath("clip.flv"), {FlvCodecs(codecs), 1.0, {160, 120}}, &error);
    QVERIFY2(!file.isEmpty(), qPrintable(error));

    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name:format=format_name",
                            "-of", "csv=p=0", file});
    QVERIFY(probe.waitForFinished(30000));
    // ffprobe lists streams in no fixed order: compare as sorted sets.
    QStringList lines = QString::fromLocal8Bit(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The container is printed beside the streams, so it joins the expected names: "flv1,mp3"
    // becomes flv, flv1, mp3 once sorted.
    QStringList expected = streams.split(',') << "flv";
    lines.sort();
    expected.sort();
    QCOMPARE(lines, expected);
}

// No widgets are used, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestFlvFixture)
#include "tst_flvfixture.moc"
