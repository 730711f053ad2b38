/*
 * Drives the capture window the way a user would and checks its layout, the files it saves and the
 * clipboard. init() builds a fresh window with a known picture, with the folder pane set to the
 * test's own folder. The window and its save dialog both block in nested event loops, so
 * inCaptureWindow(), saveAs() and cancelSaveAs() set up a ModalHelper before opening them and act
 * from inside its callback. The tests then compare the folder's listing and the files' bytes with
 * what EncodeBmp() and EncodeJpeg() give for the same picture.
 */
#include "app/tmainform.h"
#include "capture/imagebox.h"
#include "capture/tcaptureform.h"
#include "picturefixture.h"
#include "platform/images/bmpwriter.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/images/jpegwriter.h"
#include "support/modalhelper.h"
#include "support/programfixture.h"
#include "support/unprivileged.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using Kind = RecordingDialogs::Kind;

namespace {

const QString JpegFilter = QStringLiteral("JPG File (*.jpg)");
const QString BitmapFilter = QStringLiteral("Bitmap File (*.bmp)");

// What saveAs() is to expect of the overwrite question, and how to answer it. NotAsked makes the
// appearance of the question a failure.
enum class Overwrite { NotAsked, Yes, No };

// Files can be no larger than limit bytes while it lives; the signal that
// would end the process is ignored, so writes fail instead.
class FileSizeLimit {
public:
    // The limit holds for the whole process, so the object should live no longer than the save it
    // is meant to break.
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Ignored before the limit drops, so that no write in between can raise the signal with
        // its old effect.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Lowers the soft limit and keeps the hard one, as a process without privileges could not
        // raise a hard limit again.
        const rlimit small{limit, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // Undoes the steps in reverse: the signal stays ignored until the old limit is back.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

// A failing QCOMPARE here marks the test as failed but returns from this function alone; the
// caller carries on.
void Chmod(const QString& path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

// The capture window: its layout, saving through SaveDialog1 and copying.
class TestCaptureForm : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settings();
    void layoutBelowMenuBar();
    void pictureShownOneToOneCentred();
    void shownCentredAndEscapeClosesNothing();
    void saveDialogSettings();
    void chosenTypeDecidesFormat_data();
    void chosenTypeDecidesFormat();
    void dialogKeepsNameAndTypeForTheRun();
    void cancelWritesNothing();
    void overwriteAsksFirst_data();
    void overwriteAsksFirst();
    void failedSaveLosesNothing_data();
    void failedSaveLosesNothing();
    void copyPutsPictureOnClipboard();

private:
    QString file(const QString& name) const { return m_dir->filePath(name); }
    QStringList listing(const QString& folder) const;
    QByteArray bytes(const QString& path) const;
    void put(const QString& path, const QByteArray& content) const;
    // Runs inside while the capture window is open, then closes it.
    void inCaptureWindow(const std::function<void()>& inside);
    // File > "Save As": picks the file type, types the name and presses
    // Return, answering the overwrite question as told. Leaves the dialog
    // open for whileOpen first, and cancels it when it stays open.
    void saveAs(const QString& typed, const QString& filter, Overwrite answer = Overwrite::NotAsked,
                const std::function<void()>& whileOpen = {});
    void cancelSaveAs(const std::function<void()>& whileOpen);

    TCaptureForm* m_capture = nullptr; // m_form's child
    QImage m_picture;
};

void TestCaptureForm::init()
{
    if (!startProgram())
        return;
    // The save dialog opens in this folder the first time, so names typed without a path land in
    // m_dir.
    m_form->DirectoryListBox1->setDirectory(m_dir->path());
    m_capture = new TCaptureForm(m_form->state(), m_form.get());
    m_form->attach(*m_capture);
    // Smaller than Image1's 517 by 392, which leaves a border of background to check around it.
    m_picture = PositionPicture(498, 373);
    m_capture->Image1->setPicture(m_picture);
}

void TestCaptureForm::cleanup()
{
    finishProgram([this] {
        // m_dir may be unset when the start failed. The mode is put back because
        // failedSaveLosesNothing() changes it.
        if (m_dir)
            Chmod(m_dir->path(), 0700);
        QVERIFY(!QApplication::activeModalWidget());
    });
}

QStringList TestCaptureForm::listing(const QString& folder) const
{
    // Hidden and system entries count too, so a temporary file left behind by a save shows up in
    // the comparisons. Sorting by name gives them a fixed order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray TestCaptureForm::bytes(const QString& path) const
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

void TestCaptureForm::put(const QString& path, const QByteArray& content) const
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The helper has to exist before exec(), which returns only once the window is closed. A failed
// check within inside() leaves just that callback, so close() still runs and the test cannot hang
// there.
void TestCaptureForm::inCaptureWindow(const std::function<void()>& inside)
{
    ModalHelper runner(m_capture, [&] {
        inside();
        m_capture->close();
    });
    m_capture->exec();
    QVERIFY2(runner.failure().isEmpty(), qPrintable(runner.failure()));
    QVERIFY(!m_capture->isVisible());
}

// Two helpers are nested: the outer one works in the save dialog, the inner one waits for a
// message box that opens while Return is being handled. trigger() comes back when the dialog has
// closed, and the checks follow.
void TestCaptureForm::saveAs(const QString& typed, const QString& filter, Overwrite answer,
                             const std::function<void()>& whileOpen)
{
    QFileDialog* dialog = m_capture->SaveDialog1;
    bool asked = false;
    ModalHelper runner(dialog, [&] {
        if (whileOpen)
            whileOpen();
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        const int type = types->findText(filter);
        // setCurrentIndex() does not emit activated, which Qt keeps for a choice by the user, so
        // the signal is sent by hand. Nothing is done when the type is already the current one.
        if (type != types->currentIndex()) {
            types->setCurrentIndex(type);
            emit types->activated(type);
        }
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setText(typed);
        // Set up before Return is pressed, because the question blocks inside keyClick(). Its
        // failure() is not looked at, since a save without a question is a normal case; asked
        // tells the two apart.
        ModalHelper question([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }, [&] {
            asked = true;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // NotAsked also presses Yes, so an unexpected question is closed rather than left
            // blocking, and the comparison of asked reports it.
            box->button(answer == Overwrite::No ? QMessageBox::No : QMessageBox::Yes)->click();
        });
        QTest::keyClick(name, Qt::Key_Return);
        // After No the dialog may stay open; without this trigger() would not return.
        if (dialog->isVisible())
            dialog->reject();
    });
    m_capture->SaveAs1->trigger();
    QVERIFY2(runner.failure().isEmpty(), qPrintable(runner.failure()));
    QCOMPARE(asked, answer != Overwrite::NotAsked);
    QVERIFY(!dialog->isVisible());
}

// Leaves through the Cancel button itself, unlike saveAs(), which calls reject() on a dialog that
// stays open.
void TestCaptureForm::cancelSaveAs(const std::function<void()>& whileOpen)
{
    ModalHelper runner(m_capture->SaveDialog1, [&] {
        whileOpen();
        QTest::mouseClick(m_capture->SaveDialog1->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    m_capture->SaveAs1->trigger();
    QVERIFY2(runner.failure().isEmpty(), qPrintable(runner.failure()));
}

void TestCaptureForm::settings()
{
    QCOMPARE(m_capture->windowTitle(), QStringLiteral("Screen Capture"));
    const Qt::WindowFlags flags = m_capture->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(m_capture->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(m_capture->font().pixelSize(), 11);
    QVERIFY(!m_capture->windowIcon().isNull());
    QCOMPARE(m_capture->parentWidget(), m_form.get());

    QStringList top;
    for (QAction* action : m_capture->MainMenu1->actions())
        top.append(action->text());
    QCOMPARE(top, QStringList({"File", "Edit"}));
    QCOMPARE(m_capture->File1->actions(), QList<QAction*>{m_capture->SaveAs1});
    QCOMPARE(m_capture->SaveAs1->text(), QStringLiteral("Save As"));
    QCOMPARE(m_capture->Edit1->actions(), QList<QAction*>{m_capture->CopyToClipbpard1});
    QCOMPARE(m_capture->CopyToClipbpard1->text(), QStringLiteral("Copy To Clipbpard"));
}

void TestCaptureForm::layoutBelowMenuBar()
{
    const int bar = m_capture->MainMenu1->height();
    // The bar's height depends on font and style, so it is measured and the other positions are
    // given relative to it.
    QVERIFY(bar > 10);
    QCOMPARE(m_capture->MainMenu1->geometry(), QRect(0, 0, 517, bar));
    QCOMPARE(m_capture->size(), QSize(517, 411 + bar));
    // Equal minimum and maximum mean that the window cannot be resized.
    QCOMPARE(m_capture->minimumSize(), m_capture->maximumSize());

    // mapTo() gives the place within the window even when the widget sits inside another one.
    const auto placed = [this](QWidget* widget) { return QRect(widget->mapTo(m_capture, QPoint(0, 0)), widget->size()); };
    QCOMPARE(placed(m_capture->Image1), QRect(0, bar, 517, 392));
    // The 392 rows of the picture area and these 19 make up the 411 below the menu bar.
    QCOMPARE(placed(m_capture->StatusBar1), QRect(0, bar + 392, 517, 19));
    QVERIFY(!m_capture->StatusBar1->isSizeGripEnabled());
    QCOMPARE(m_capture->StatusBar1->currentMessage(), QString());
    QVERIFY(m_capture->StatusBar1->findChildren<QLabel*>().isEmpty());
}

void TestCaptureForm::pictureShownOneToOneCentred()
{
    // (517 - 498) / 2 and (392 - 373) / 2: the picture's top-left at (9, 9).
    const QImage shown = m_capture->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(9, 9, 498, 373), m_picture);
    const QRgb background = shown.pixel(0, 0);
    // One point beyond each side: the picture covers x 9 to 506 and y 9 to 381, so these lie left,
    // above, right and below.
    for (const QPoint& outside : {QPoint(8, 9), QPoint(9, 8), QPoint(507, 381), QPoint(506, 382)})
        QCOMPARE(shown.pixel(outside), background);

    // Seed 77 changes the colours, so a view still showing the first picture would fail the
    // comparison.
    const QImage next = PositionPicture(498, 373, 77);
    m_capture->Image1->setPicture(next);
    QCOMPARE(m_capture->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(9, 9, 498, 373), next);
}

void TestCaptureForm::shownCentredAndEscapeClosesNothing()
{
    inCaptureWindow([&] {
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        const QPoint at = m_capture->frameGeometry().center();
        // The horizontal and vertical offsets are added: 3 and 3 pass, 4 and 3 do not.
        QVERIFY2((at - centre).manhattanLength() <= 6,
                 qPrintable(QStringLiteral("centre at %1,%2").arg(at.x()).arg(at.y())));
        // A QDialog closes on Escape by default. The key goes to the window and to Image1 as well,
        // since a key that a child leaves unhandled travels up to its parent.
        QTest::keyClick(m_capture, Qt::Key_Escape);
        QTest::keyClick(m_capture->Image1, Qt::Key_Escape);
        QVERIFY(m_capture->isVisible());
    });
}

void TestCaptureForm::saveDialogSettings()
{
    QFileDialog* dialog = m_capture->SaveDialog1;
    QCOMPARE(dialog->nameFilters(), QStringList({JpegFilter, BitmapFilter}));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
    QVERIFY(dialog->isSizeGripEnabled());
    QVERIFY(dialog->minimumSize() != dialog->maximumSize());
    QVERIFY(dialog->parentWidget() == m_capture);

    // The first time: the folder pane's folder, JPG preselected, no name.
    const QString sub = file("sub");
    QVERIFY(QDir().mkdir(sub));
    // init() had set the pane to m_dir before the window was built, so finding sub shows that the
    // folder is taken from the pane later, when the dialog is used.
    m_form->DirectoryListBox1->setDirectory(sub);
    inCaptureWindow([&] {
        cancelSaveAs([&] {
            QCOMPARE(dialog->directory().absolutePath(), sub);
            QCOMPARE(dialog->selectedNameFilter(), JpegFilter);
            QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), QString());
        });
    });
}

// The filter decides the content, and the extension matters only when none is typed: "shot" gains
// the filter's own, while "shot.jpg" with the bitmap filter keeps its name and holds a bitmap.
void TestCaptureForm::chosenTypeDecidesFormat_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("bitmap");
    QTest::newRow("jpg, no extension typed") << "shot" << JpegFilter << "shot.jpg" << false;
    QTest::newRow("bitmap, no extension typed") << "shot" << BitmapFilter << "shot.bmp" << true;
    QTest::newRow("bitmap under a .jpg name") << "shot.jpg" << BitmapFilter << "shot.jpg" << true;
    QTest::newRow("jpg under a .bmp name") << "shot.bmp" << JpegFilter << "shot.bmp" << false;
    QTest::newRow("other extension kept") << "shot.png" << JpegFilter << "shot.png" << false;
    QTest::newRow("blanks and non-ASCII letters") << QString::fromUtf8("été shot") << BitmapFilter
                                                  << QString::fromUtf8("été shot.bmp") << true;
}

void TestCaptureForm::chosenTypeDecidesFormat()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, saved);
    QFETCH(bool, bitmap);
    inCaptureWindow([&] {
        saveAs(typed, filter);
        QVERIFY(m_capture->isVisible());
    });
    // Exactly one entry: neither a second name nor a temporary file may remain.
    QCOMPARE(listing(m_dir->path()), QStringList{saved});
    // Compares whole files, so the window has to use the same encoders, with quality 100 for JPEG.
    QCOMPARE(bytes(file(saved)), bitmap ? EncodeBmp(m_picture) : EncodeJpeg(m_picture, 100));
    QVERIFY(m_dialogs->boxes().isEmpty());
    QCOMPARE(m_capture->Image1->picture(), m_picture);
}

void TestCaptureForm::dialogKeepsNameAndTypeForTheRun()
{
    QFileDialog* dialog = m_capture->SaveDialog1;
    // Leaves kept.bmp in m_dir and closes the window; the next opening uses the same SaveDialog1.
    inCaptureWindow([&] { saveAs("kept", BitmapFilter); });
    // The pane moving elsewhere no longer matters.
    const QString sub = file("sub");
    QVERIFY(QDir().mkdir(sub));
    m_form->DirectoryListBox1->setDirectory(sub);
    inCaptureWindow([&] {
        cancelSaveAs([&] {
            QCOMPARE(dialog->directory().absolutePath(), m_dir->path());
            QCOMPARE(dialog->selectedNameFilter(), BitmapFilter);
            // The name comes back with the extension that the first save added to "kept".
            QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), QStringLiteral("kept.bmp"));
        });
        // Accepting what it proposes saves to the same file.
        saveAs("kept.bmp", BitmapFilter, Overwrite::Yes);
    });
    QCOMPARE(listing(m_dir->path()), QStringList({"kept.bmp", "sub"}));
    QCOMPARE(bytes(file("kept.bmp")), EncodeBmp(m_picture));
}

void TestCaptureForm::cancelWritesNothing()
{
    inCaptureWindow([&] {
        // A name is filled in first, so that Cancel has something to discard.
        cancelSaveAs([&] { m_capture->SaveDialog1->findChild<QLineEdit*>("fileNameEdit")->setText("shot"); });
        QVERIFY(m_capture->isVisible());
    });
    QCOMPARE(listing(m_dir->path()), QStringList());
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestCaptureForm::overwriteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered No") << false;
    QTest::newRow("answered Yes") << true;
}

void TestCaptureForm::overwriteAsksFirst()
{
    QFETCH(bool, yes);
    put(file("shot.jpg"), "old picture");
    // "shot" is typed while shot.jpg exists, so the question can come only if the extension is
    // added before the check for an existing file.
    inCaptureWindow([&] { saveAs("shot", JpegFilter, yes ? Overwrite::Yes : Overwrite::No); });
    QCOMPARE(bytes(file("shot.jpg")), yes ? EncodeJpeg(m_picture, 100) : QByteArray("old picture"));
    QCOMPARE(listing(m_dir->path()), QStringList{"shot.jpg"});
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestCaptureForm::failedSaveLosesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("folder without write access") << "read-only folder";
    QTest::newRow("full file system") << "full";
    QTest::newRow("name taken by a folder") << "folder";
    QTest::newRow("under /proc") << "proc";
}

// Each fault makes the save fail in its own way; afterwards there must be one message, an
// unchanged picture in the window, and the old file intact where there was one.
void TestCaptureForm::failedSaveLosesNothing()
{
    QFETCH(QString, fault);
    const QString folder = file("out");
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + "/shot.bmp";
    // Declared outside the branches so that the fault lasts through the save and can be ended
    // before the results are read.
    std::unique_ptr<EffectivelyUnprivileged> nobody;
    std::unique_ptr<FileSizeLimit> limit;
    QMetaObject::Connection hook;
    Overwrite answer = Overwrite::Yes;
    // A full path, because the dialog itself opens in m_dir and not in out.
    QString typed = folder + "/shot";
    if (fault == "read-only folder") {
        put(target, "old picture");
        // The old file stays writable while its folder does not, so new files cannot be created
        // beside it. m_dir is opened to 0755 so that another user can still reach out, and the
        // modes are set before the rights are given up.
        Chmod(target, 0666);
        Chmod(folder, 0555);
        Chmod(m_dir->path(), 0755);
        nobody = std::make_unique<EffectivelyUnprivileged>();
    } else if (fault == "full") {
        put(target, "old picture");
        // The bitmap needs 558062 bytes, so writing breaks off partway.
        limit = std::make_unique<FileSizeLimit>(100000);
    } else if (fault == "folder") {
        // Made after the dialog has checked the name.
        answer = Overwrite::NotAsked;
        // fileSelected is emitted as the dialog accepts, so the folder appears under the chosen
        // name too late for the overwrite question.
        hook = connect(m_capture->SaveDialog1, &QFileDialog::fileSelected, this,
                       [&](const QString& chosen) { QDir().mkdir(chosen); });
    } else {
        answer = Overwrite::NotAsked;
        typed = "/proc/korvalo-shot";
    }

    inCaptureWindow([&] {
        saveAs(typed, BitmapFilter, answer);
        QVERIFY(m_capture->isVisible());
    });
    // Rights and limit return before the mode is changed and the files are read; the disconnect
    // does nothing for faults that made no hook.
    nobody.reset();
    limit.reset();
    disconnect(hook);
    Chmod(folder, 0755);

    QCOMPARE(m_dialogs->texts(Kind::Message), QStringList{"Unable To Save File"});
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_capture->Image1->picture(), m_picture);
    if (fault == "proc") {
        QVERIFY(!QFileInfo::exists("/proc/korvalo-shot.bmp"));
        QCOMPARE(listing(folder), QStringList());
    } else {
        // For the "folder" fault this entry is the directory made by the hook, so there are no old
        // bytes to compare.
        QCOMPARE(listing(folder), QStringList{"shot.bmp"});
        if (fault != "folder")
            QCOMPARE(bytes(target), QByteArray("old picture"));
    }
}

void TestCaptureForm::copyPutsPictureOnClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Text is placed first so that the check for its absence below shows the old content was
    // replaced, not added to.
    clipboard->setText("what was there before");
    inCaptureWindow([&] {
        m_capture->CopyToClipbpard1->trigger();
        QVERIFY(m_capture->isVisible());
    });
    // Read after the window has closed, so the copy must outlast it. The conversion is needed
    // because QImage compares formats too.
    QCOMPARE(clipboard->image().convertToFormat(QImage::Format_RGB32), m_picture);
    QVERIFY(!clipboard->mimeData()->hasText());
    QVERIFY(m_dialogs->boxes().isEmpty());
}

QTEST_MAIN(TestCaptureForm)
#include "tst_captureform.moc"
