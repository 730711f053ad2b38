/*
 * Triggers the main form's ScreenShot1 action and checks the picture that arrives in the capture
 * window's Image1. The expected picture is the 498 x 373 part of CapturePanel that starts at (2,
 * 2). Most tests lay a KnownPixels widget over the panel so that each pixel can be predicted, and
 * the last two use the real movie widget. init() prepares the form and its capture window before
 * each test, playing() puts the form into the playing state without a movie, and screenShot() runs
 * one capture and closes the window again.
 */
#include "app/tmainform.h"
#include "capture/imagebox.h"
#include "capture/tcaptureform.h"
#include "picturefixture.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/movie/moviewidget.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "support/flvfixture.h"
#include "support/modalhelper.h"
#include "support/programfixture.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QtTest>

namespace {

// Lies over the whole player area and shows a picture of known pixels there.
class KnownPixels : public QWidget {
public:
    // Being a child of the panel, it is part of what a grab of the panel shows. The geometry is
    // taken once, so the panel must keep its size while this widget lives.
    explicit KnownPixels(QWidget* panel) : QWidget(panel)
    {
        setGeometry(panel->rect());
        raise();
        show();
    }
    // Read at each paint, so a test that changes it also calls update().
    int seed = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).drawImage(0, 0, PositionPicture(width(), height(), seed));
    }
};

// Counts the different colours at every second pixel in both directions, which is enough to tell a
// real picture from a plain area. A single-coloured picture gives 1.
int Colours(const QImage& picture)
{
    QSet<QRgb> seen;
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2)
            seen.insert(picture.pixel(x, y));
    }
    return int(seen.size());
}

} // namespace

// "ScreenShot": the player area, as shown, into the capture window.
class TestScreenShot : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pictureIsPanelLessEdges_data();
    void pictureIsPanelLessEdges();
    void silentWhenNothingPlays_data();
    void silentWhenNothingPlays();
    void nextScreenshotReplacesPicture();
    void movieIncludedAndPlaysOn();
    void movieMessageCapturedAsShown();

private:
    void playing(const QString& source = QStringLiteral("/v/clip.flv"));
    // "ScreenShot" from the menu bar; inside runs while the capture window is
    // open, which is then closed. False when no window came up.
    bool screenShot(const std::function<void()>& inside = {});

    TCaptureForm* m_capture = nullptr; // m_form's child
};

void TestScreenShot::init()
{
    if (!startProgram())
        return;
    // nextScreenshotReplacesPicture looks for its saved bitmap in this folder and expects the save
    // dialog to stand there.
    m_form->DirectoryListBox1->setDirectory(m_dir->path());
    m_capture = new TCaptureForm(m_form->state(), m_form.get());
    m_form->attach(*m_capture);
}

void TestScreenShot::cleanup()
{
    finishProgram([] { QVERIFY(!QApplication::activeModalWidget()); });
}

// Sets both things a capture depends on, a source and a status with the flag on.
// silentWhenNothingPlays shows that either one alone is not enough.
void TestScreenShot::playing(const QString& source)
{
    m_form->CurrentFLV = source;
    m_form->showStatus(QStringLiteral("Now Playing.."), true);
}

bool TestScreenShot::screenShot(const std::function<void()>& inside)
{
    // The helper has to exist before the action is triggered, because its callback must have run
    // by the time trigger() returns and the outcome is read.
    ModalHelper runner(m_capture, [&] {
        if (inside)
            inside();
        // A QVERIFY that fails in inside() returns from that function only, so the window is still
        // closed here and the test does not hang on it.
        m_capture->close();
    });
    m_form->ScreenShot1->trigger();
    if (!runner.failure().isEmpty())
        qWarning("%s", qPrintable(runner.failure()));
    return runner.failure().isEmpty();
}

void TestScreenShot::pictureIsPanelLessEdges_data()
{
    QTest::addColumn<QPoint>("inPicture");
    QTest::addColumn<QPoint>("onPanel");
    // Each panel point is the picture point plus (2, 2). The last one, (497, 372), lands on (499,
    // 374), which leaves 2 columns of the 502 x 395 panel out at the right and 20 rows at the
    // bottom.
    QTest::newRow("top-left") << QPoint(0, 0) << QPoint(2, 2);
    QTest::newRow("top-right") << QPoint(497, 0) << QPoint(499, 2);
    QTest::newRow("bottom-left") << QPoint(0, 372) << QPoint(2, 374);
    QTest::newRow("bottom-right") << QPoint(497, 372) << QPoint(499, 374);
    QTest::newRow("middle") << QPoint(250, 190) << QPoint(252, 192);
}

void TestScreenShot::pictureIsPanelLessEdges()
{
    QFETCH(QPoint, inPicture);
    QFETCH(QPoint, onPanel);
    // The points and sizes below are worked out from this panel size, so a change of layout should
    // show up here first.
    QCOMPARE(m_form->CapturePanel->size(), QSize(502, 395));
    KnownPixels known(m_form->CapturePanel);
    playing();
    QImage picture;
    QVERIFY(screenShot([&] { picture = m_capture->Image1->picture(); }));
    QCOMPARE(picture.size(), QSize(498, 373));
    QVERIFY(!picture.hasAlphaChannel());
    QCOMPARE(picture.pixel(inPicture), PixelAt(onPanel.x(), onPanel.y()));
    // The whole of it, not just the row's point.
    QCOMPARE(picture, PositionPicture(502, 395).copy(2, 2, 498, 373));
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestScreenShot::silentWhenNothingPlays_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("pageShown");
    // The first row lacks both the source and the shown page, and the other two lack one each.
    QTest::newRow("at start") << "" << false;
    QTest::newRow("blank page showing") << "/v/clip.flv" << false;
    QTest::newRow("no source chosen") << "" << true;
}

void TestScreenShot::silentWhenNothingPlays()
{
    QFETCH(QString, current);
    QFETCH(bool, pageShown);
    KnownPixels known(m_form->CapturePanel);
    m_form->CurrentFLV = current;
    m_form->showStatus(QString(), pageShown);
    // Seed 5 differs from the 0 that KnownPixels paints with, so a capture that wrongly took place
    // would change the picture.
    const QImage before = PositionPicture(498, 373, 5);
    m_capture->Image1->setPicture(before);
    // Closes the window should one open after all, so that a failure is reported through ran()
    // instead of blocking the test.
    ModalHelper runner(m_capture, [this] { m_capture->close(); });
    m_form->ScreenShot1->trigger();
    // A window opened from a posted call would open, and be closed, here.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!runner.ran());
    QVERIFY(!m_capture->isVisible());
    QCOMPARE(m_capture->Image1->picture(), before);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestScreenShot::nextScreenshotReplacesPicture()
{
    KnownPixels known(m_form->CapturePanel);
    playing();
    // The first capture is saved from inside the open window, so two helpers are nested here: the
    // outer one handles the capture window, the inner one the file dialog on top of it.
    QVERIFY(screenShot([&] {
        QFileDialog* dialog = m_capture->SaveDialog1;
        ModalHelper save(dialog, [=] {
            dialog->selectNameFilter("Bitmap File (*.bmp)");
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("first");
            QTest::keyClick(dialog->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
        });
        m_capture->SaveAs1->trigger();
        QVERIFY2(save.failure().isEmpty(), qPrintable(save.failure()));
    }));
    // Only "first" was typed; the ending comes from the chosen filter.
    QVERIFY(QFileInfo::exists(m_dir->filePath("first.bmp")));

    // Another seed makes the second picture differ from the first, so a stale picture cannot pass.
    known.seed = 40;
    known.update();
    QVERIFY(screenShot([&] {
        QCOMPARE(m_capture->Image1->picture(), PositionPicture(502, 395, 40).copy(2, 2, 498, 373));
        QFileDialog* dialog = m_capture->SaveDialog1;
        // The dialog remembers the name, filter and folder of the last save across screenshots,
        // and the name now carries its ending. Rejecting it leaves the saved file alone.
        ModalHelper look(dialog, [=, this] {
            QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), QStringLiteral("first.bmp"));
            QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Bitmap File (*.bmp)"));
            QCOMPARE(dialog->directory().absolutePath(), m_dir->path());
            dialog->reject();
        });
        m_capture->SaveAs1->trigger();
        QVERIFY2(look.failure().isEmpty(), qPrintable(look.failure()));
    }));
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestScreenShot::movieIncludedAndPlaysOn()
{
    QString error;
    const QString clip = MakeFlvFixture(m_dir->filePath("clip.flv"), {FlvCodecs::H264Aac, 6.0, {320, 240}}, &error);
    QVERIFY2(!clip.isEmpty(), qPrintable(error));
    m_form->show();
    m_form->CurrentFLV = clip;
    m_form->PlayFLV();
    MovieWidget* movie = m_form->WebBrowser1->movie();
    QVERIFY(movie);
    // Waits until frames have really been drawn, as a capture taken earlier could show an empty
    // player.
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 2, 20000);

    int framesWhenOpened = 0;
    QImage picture;
    QVERIFY(screenShot([&] {
        picture = m_capture->Image1->picture();
        framesWhenOpened = movie->framesRendered();
        // QTRY keeps the event loop turning while the capture window is open, so this passes only
        // if the movie goes on behind it.
        QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > framesWhenOpened + 5, 10000);
    }));
    // ffmpeg's test picture, not a black area.
    QCOMPARE(picture.size(), QSize(498, 373));
    QVERIFY2(Colours(picture) > 50, qPrintable(QString::number(Colours(picture))));
}

void TestScreenShot::movieMessageCapturedAsShown()
{
    m_form->show();
    m_form->CurrentFLV = m_dir->filePath("missing.flv");
    m_form->PlayFLV();
    MovieWidget* movie = m_form->WebBrowser1->movie();
    QVERIFY(movie);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), 20000);
    // The updates the failure asked for.
    QCoreApplication::sendPostedEvents();
    // This reference is taken from the same panel just before the screenshot. The conversion is
    // needed because QImage treats pictures of different formats as unequal.
    const QImage shown = m_form->CapturePanel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage picture;
    QVERIFY(screenShot([&] { picture = m_capture->Image1->picture(); }));
    QCOMPARE(picture, shown.copy(2, 2, 498, 373));
    // Two blank pictures would also be equal; a second colour shows that something is drawn on the
    // background.
    QVERIFY(Colours(picture) > 1);
}

QTEST_MAIN(TestScreenShot)
#include "tst_screenshot.moc"
