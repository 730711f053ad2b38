/*
 * Opens addresses through the program's own menu action and checks what the user sees, what
 * reaches the movie and which bytes end up in Url.dat. Before a test, init builds the main form
 * and gives it a fresh dialog; runDialog then triggers the menu action with a callback to run
 * inside the dialog, and openAddress builds on it to enter a text and click Open. The tests work
 * on state held by the fixture: the folder with Url.dat, the main form and the recorder of message
 * boxes. History is checked from two sides, as raw bytes in the file and as entries in the combo
 * box, since either can be set up without the other.
 */
#include "app/tmainform.h"
#include "support/unprivileged.h"
#include "platform/base/filenamecodec.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/movie/moviewidget.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "sources/turlform.h"
#include "support/modalhelper.h"
#include "support/programfixture.h"
#include "support/screencentre.h"
#include "support/stallwatch.h"
#include "support/testhttpserver.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <sys/stat.h>

using Kind = RecordingDialogs::Kind;

namespace {

// Notes whether the dialog was already on screen when an error box came.
class ErrorTimingDialogs : public RecordingDialogs {
public:
    void error(const QString& text) override
    {
        // A widget has no window handle until its native window is created, so each step is tested
        // before the next. A later error overwrites the flag, so a test relying on it also checks
        // that there was just one box.
        dialogVisibleAtError = dialog && dialog->windowHandle() && dialog->windowHandle()->isVisible();
        RecordingDialogs::error(text);
    }
    // Not owned. While it is null, as during program start, an error is noted as coming with no
    // dialog on screen.
    QWidget* dialog = nullptr;
    bool dialogVisibleAtError = false;
};

// Tells whether a file was replaced by a new one under the same name. Gives 0 when the file cannot
// be examined, so callers compare the contents as well.
ino_t Inode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// The Open FLV URL dialog and the history of addresses in Url.dat.
class TestURLForm : public QObject, private ProgramFixture<TMainForm, ErrorTimingDialogs> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void settings();
    void shownModalCentredWithFocusOnCombo();
    void historyKeepsOrderAndSkipsDuplicates();
    void nearlyEqualTextsAreDifferentEntries();
    void playsWhileShownAndClosesAfter();
    void emptyTextDoesNothing();
    void returnAndEscapePressNoButton();
    void cancelAndCloseBoxStoreNothing();
    void pickingEntryPutsItsText();
    void unwritableHistoryStillPlays();
    void unreadableHistoryShowsErrorThenEmptyDialog();
    void folderNamedUrlDatCountsAsNoHistory();
    void clearHistoryKeepsEditField();
    void clearHistoryAnsweredNo();
    void clearHistoryWithoutFileCreatesEmptyOne();
    void clearHistoryWriteFailureIgnored();
    void historyFileRules_data();
    void historyFileRules();
    void unplayableAddressShowsMovieMessage_data();
    void unplayableAddressShowsMovieMessage();
    void hangingServerNeverFreezesWindow();
    void typedRelativePathIsFoundBelowThePanesFolder();

private:
    // Always lies in the fixture's folder, even after a test points the form's AppPath elsewhere.
    QString urlFile() const { return m_dir->filePath("Url.dat"); }
    QByteArray fileBytes() const;
    void put(const QByteArray& bytes) const;
    QStringList history() const;
    // File > "Open FLV URL...", with inside run once the dialog is up. A
    // dialog left open is closed after a while so a failing test cannot hang.
    void runDialog(const std::function<void()>& inside);
    void openAddress(const QString& text);

    TURLForm* m_url = nullptr; // m_form's child
};

// The dialog takes the form's state and becomes its child, so it can only be built once
// startProgram has succeeded. The recorder learns of the dialog last.
void TestURLForm::init()
{
    if (!startProgram())
        return;
    m_url = new TURLForm(m_form->state(), m_form.get());
    m_form->attach(*m_url);
    m_dialogs->dialog = m_url;
}

void TestURLForm::cleanup()
{
    // Gives the owner full rights to the folder again, whatever mode a test left behind, so that
    // it can be emptied and removed. The folder may be missing if the start failed.
    finishProgram([this] {
        if (m_dir)
            ::chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
    });
}

// The marker text keeps a file that cannot be opened apart from an empty one, which gives an empty
// array. Tests that expect an empty Url.dat depend on this difference.
QByteArray TestURLForm::fileBytes() const
{
    QFile file(urlFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void TestURLForm::put(const QByteArray& bytes) const
{
    // Opened without text mode, so line ends reach the disk exactly as given, and earlier contents
    // are dropped. The file is closed on return, before any dialog reads it.
    QFile file(urlFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList TestURLForm::history() const
{
    QStringList items;
    for (int i = 0; i < m_url->URLCombo->count(); ++i)
        items.append(m_url->URLCombo->itemText(i));
    return items;
}

void TestURLForm::runDialog(const std::function<void()>& inside)
{
    // The helper has to exist before the trigger, because the modal dialog keeps trigger() from
    // returning until it is closed. A failed check inside the callback leaves only the callback,
    // which is why some callbacks close the dialog before they check.
    ModalHelper dialog(m_url, inside);
    m_form->OpenURL->trigger();
    QVERIFY2(dialog.failure().isEmpty(), qPrintable(dialog.failure()));
    QVERIFY(!m_url->isVisible());
}

// Suits only texts that make Open close the dialog. An empty text leaves it open, so that case
// uses runDialog and presses Cancel itself.
void TestURLForm::openAddress(const QString& text)
{
    runDialog([&] {
        m_url->URLCombo->setEditText(text);
        QTest::mouseClick(m_url->Open, Qt::LeftButton);
    });
}

void TestURLForm::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("combo") << "URLCombo" << QRect(8, 8, 305, 23);
    QTest::newRow("open") << "Open" << QRect(192, 40, 57, 25);
    QTest::newRow("cancel") << "CancelButton" << QRect(256, 40, 57, 25);
}

void TestURLForm::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // Looks widgets up by object name, so the names in the data rows must match those set in the
    // dialog.
    auto* widget = m_url->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
}

void TestURLForm::settings()
{
    QCOMPARE(m_url->windowTitle(), QStringLiteral("Open FLV URL"));
    QCOMPARE(m_url->size(), QSize(323, 74));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(m_url->minimumSize(), m_url->maximumSize());
    QVERIFY(m_url->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(m_url->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(m_url->font().family(), QStringLiteral("Arial"));
    QCOMPARE(m_url->font().pixelSize(), 12);
    QCOMPARE(m_url->Open->text(), QStringLiteral("Open"));
    QCOMPARE(m_url->CancelButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(m_url->findChildren<QPushButton*>().size(), 2);
    for (QPushButton* button : {m_url->Open, m_url->CancelButton}) {
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and Return in the
        // edit field would then click one of them.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    QVERIFY(m_url->URLCombo->isEditable());
    QCOMPARE(m_url->URLCombo->currentText(), QString());
    QCOMPARE(m_url->URLCombo->count(), 0);
    QCOMPARE(m_url->Open->nextInFocusChain(), m_url->CancelButton);
    // The line edit inside an editable combo box may have its own place in the focus chain. It is
    // stepped over, so that Open counts as the next stop either way.
    QWidget* afterCombo = m_url->URLCombo->nextInFocusChain();
    if (afterCombo == m_url->URLCombo->lineEdit())
        afterCombo = afterCombo->nextInFocusChain();
    QCOMPARE(afterCombo, m_url->Open);

    // The row height can only be asked for an existing index, so the list needs entries first.
    m_url->URLCombo->addItems({"http://h/a.flv", "http://h/b.flv"});
    QAbstractItemView* list = m_url->URLCombo->view();
    QStyleOptionViewItem option;
    option.initFrom(list);
    QCOMPARE(list->itemDelegate()->sizeHint(option, list->model()->index(1, 0)).height(), 15);
}

void TestURLForm::shownModalCentredWithFocusOnCombo()
{
    runDialog([&] {
        QCOMPARE(QApplication::activeModalWidget(), m_url);
        // Position and focus are read while the dialog is up, then it is closed, and only then are
        // they checked. A failing check thus cannot leave the dialog open.
        const QString offCentre = FrameOffCentre(m_url->frameGeometry());
        QWidget* focus = m_url->focusWidget();
        QTest::mouseClick(m_url->CancelButton, Qt::LeftButton);
        QVERIFY2(offCentre.isEmpty(), qPrintable(offCentre));
        QVERIFY(focus == m_url->URLCombo || focus == m_url->URLCombo->lineEdit());
    });
}

void TestURLForm::historyKeepsOrderAndSkipsDuplicates()
{
    openAddress("http://127.0.0.1:9/b.flv");
    openAddress("/home/ann/local clip.flv");
    QCOMPARE(fileBytes(), QByteArray("http://127.0.0.1:9/b.flv\r\n/home/ann/local clip.flv\r\n"));
    const ino_t written = Inode(urlFile());

    openAddress("http://127.0.0.1:9/b.flv");
    // Opening a known address again must not replace the file: with b.flv already on the first
    // line, the inode stays the same, and so do both lines and their order.
    QCOMPARE(Inode(urlFile()), written);
    QCOMPARE(fileBytes(), QByteArray("http://127.0.0.1:9/b.flv\r\n/home/ann/local clip.flv\r\n"));
    QCOMPARE(history(), QStringList({"http://127.0.0.1:9/b.flv", "/home/ann/local clip.flv"}));
    QCOMPARE(m_form->CurrentFLV, QStringLiteral("http://127.0.0.1:9/b.flv"));
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("http://127.0.0.1:9/b.flv"));
    QVERIFY(m_dialogs->boxes().isEmpty());

    // The list shown next time comes from the file, the edit field keeps the
    // text opened last.
    runDialog([&] {
        QCOMPARE(history(), QStringList({"http://127.0.0.1:9/b.flv", "/home/ann/local clip.flv"}));
        QCOMPARE(m_url->URLCombo->currentText(), QStringLiteral("http://127.0.0.1:9/b.flv"));
        m_url->CancelButton->click();
    });
}

void TestURLForm::nearlyEqualTextsAreDifferentEntries()
{
    const QStringList texts{"http://h/A.flv", "http://h/a.flv", " http://h/a.flv "};
    // The first two texts differ only in the case of one letter and are already in the file. The
    // third adds a space at each end to the second. It must be appended as a third line with its
    // spaces, so neither trimming nor ignoring case is allowed when looking for duplicates.
    put((texts.mid(0, 2).join("\r\n") + "\r\n").toUtf8());
    openAddress(texts.at(2));
    QCOMPARE(history(), texts);
    QCOMPARE(fileBytes(), (texts.join("\r\n") + "\r\n").toUtf8());
    QCOMPARE(m_form->CurrentFLV, texts.at(2));
}

void TestURLForm::playsWhileShownAndClosesAfter()
{
    bool shownWhilePlaying = false;
    // Opening an address triggers this action on the way, which gives the test a moment at which
    // to see whether the dialog is still up.
    connect(m_form->RefreshList1, &QAction::triggered, this, [&] { shownWhilePlaying = m_url->isVisible(); });
    const QString address = "http://127.0.0.1:9/x.flv?a=1&b=%20";
    openAddress(address);
    QVERIFY(shownWhilePlaying);
    QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("Now Playing.."));
    QVERIFY(m_form->WebBrowser1->movie());
    QCOMPARE(m_form->WebBrowser1->movie()->source(), address);
}

void TestURLForm::emptyTextDoesNothing()
{
    // A value set beforehand shows that Open on an empty text leaves the current file alone,
    // rather than resetting it.
    m_form->CurrentFLV = "/v/before.flv";
    runDialog([&] {
        QTest::mouseClick(m_url->Open, Qt::LeftButton);
        QVERIFY(m_url->isVisible());
        m_url->CancelButton->click();
    });
    QCOMPARE(m_form->CurrentFLV, QStringLiteral("/v/before.flv"));
    QCOMPARE(m_form->StatusBar1->panelText(0), QString());
    QVERIFY(!QFileInfo::exists(urlFile()));
}

void TestURLForm::returnAndEscapePressNoButton()
{
    runDialog([&] {
        m_url->activateWindow();
        QLineEdit* edit = m_url->URLCombo->lineEdit();
        QTest::keyClicks(edit, "http://h/typed.flv");
        // By default an editable combo box adds its text to the list on Return, and a dialog
        // closes on Escape. Neither may happen here: the dialog stays, the list stays empty and
        // the typed text is kept.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::keyClick(m_url, Qt::Key_Escape);
        QVERIFY(m_url->isVisible());
        QCOMPARE(m_url->URLCombo->count(), 0);
        QCOMPARE(m_url->URLCombo->currentText(), QStringLiteral("http://h/typed.flv"));
        m_url->CancelButton->click();
    });
    QCOMPARE(m_form->CurrentFLV, QString());
    QVERIFY(!QFileInfo::exists(urlFile()));
}

void TestURLForm::cancelAndCloseBoxStoreNothing()
{
    runDialog([&] {
        m_url->URLCombo->setEditText("http://h/a.flv");
        QTest::mouseClick(m_url->CancelButton, Qt::LeftButton);
    });
    runDialog([&] {
        // The text from the cancelled run is still in the edit field, though it was never stored.
        // The second run leaves by closing the window instead of pressing the button.
        QCOMPARE(m_url->URLCombo->currentText(), QStringLiteral("http://h/a.flv"));
        m_url->close();
    });
    QCOMPARE(m_form->CurrentFLV, QString());
    QCOMPARE(m_form->StatusBar1->panelText(0), QString());
    QVERIFY(!QFileInfo::exists(urlFile()));
}

void TestURLForm::pickingEntryPutsItsText()
{
    put("http://h/a.flv\r\nhttp://h/b.flv\r\n");
    runDialog([&] {
        // Adding entries to an empty combo box normally selects the first one and shows its text.
        // After loading, the edit field must still be empty.
        QCOMPARE(m_url->URLCombo->currentText(), QString());
        m_url->URLCombo->setCurrentIndex(1);
        QCOMPARE(m_url->URLCombo->currentText(), QStringLiteral("http://h/b.flv"));
        m_url->CancelButton->click();
    });
}

void TestURLForm::unwritableHistoryStillPlays()
{
    // A folder in place of the file makes writing fail for every user, root included, which file
    // permissions would not do.
    QVERIFY(QDir(m_dir->path()).mkdir("Url.dat"));
    openAddress("http://127.0.0.1:9/a.flv");
    QVERIFY(m_dialogs->boxes().isEmpty());
    QCOMPARE(m_form->CurrentFLV, QStringLiteral("http://127.0.0.1:9/a.flv"));
    QCOMPARE(m_form->StatusBar1->panelText(1), QStringLiteral("http://127.0.0.1:9/a.flv"));
    runDialog([&] {
        QCOMPARE(history(), QStringList());
        m_url->CancelButton->click();
    });
}

void TestURLForm::unreadableHistoryShowsErrorThenEmptyDialog()
{
    // Another user must be able to pass through the folder to reach the file, so that the failure
    // comes from the file's own mode.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    put("http://h/a.flv\r\n");
    QCOMPARE(::chmod(QFile::encodeName(urlFile()).constData(), 0), 0);
    // A leftover entry shows that the list is emptied even when loading fails, while the edit
    // field keeps its text.
    m_url->URLCombo->addItem("http://h/stale.flv");
    m_url->URLCombo->setEditText("http://h/typed.flv");
    {
        // Mode 0 does not hold back root, so the dialog is opened within the lifetime of this
        // object. The block ends it before the results are checked.
        EffectivelyUnprivileged nobody;
        runDialog([&] {
            QCOMPARE(history(), QStringList());
            QCOMPARE(m_url->URLCombo->currentText(), QStringLiteral("http://h/typed.flv"));
            m_url->CancelButton->click();
        });
    }
    QCOMPARE(m_dialogs->texts(Kind::Error), QStringList{"Cannot open file " + urlFile() + "."});
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QVERIFY(!m_dialogs->dialogVisibleAtError);
}

void TestURLForm::folderNamedUrlDatCountsAsNoHistory()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Url.dat"));
    // Unlike an unreadable file, a folder brings no error box, yet the old entry must still go.
    m_url->URLCombo->addItem("http://h/stale.flv");
    runDialog([&] {
        QCOMPARE(history(), QStringList());
        m_url->CancelButton->click();
    });
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestURLForm::clearHistoryKeepsEditField()
{
    put("http://h/a.flv\r\nhttp://h/b.flv\r\n");
    runDialog([&] {
        m_url->URLCombo->setEditText("http://h/typed.flv");
        m_url->CancelButton->click();
    });
    // Triggered with the dialog closed. The list is emptied at once and the file is left empty
    // rather than removed, while the typed text survives this and the next opening.
    m_form->ClearURLHistory1->trigger();
    QCOMPARE(m_dialogs->texts(Kind::Question), QStringList{"Clear URL History?"});
    QCOMPARE(history(), QStringList());
    QCOMPARE(m_url->URLCombo->currentText(), QStringLiteral("http://h/typed.flv"));
    QCOMPARE(fileBytes(), QByteArray());
    runDialog([&] {
        QCOMPARE(history(), QStringList());
        QCOMPARE(m_url->URLCombo->currentText(), QStringLiteral("http://h/typed.flv"));
        m_url->CancelButton->click();
    });
}

void TestURLForm::clearHistoryAnsweredNo()
{
    put("http://h/a.flv\r\n");
    // The dialog has not been shown, so nothing was loaded from the file and the list is filled by
    // hand. The refusal has to be queued before the action asks.
    m_url->URLCombo->addItem("http://h/a.flv");
    m_dialogs->answerNext(false);
    m_form->ClearURLHistory1->trigger();
    QCOMPARE(m_dialogs->texts(), QStringList{"Clear URL History?"});
    QCOMPARE(history(), QStringList{"http://h/a.flv"});
    QCOMPARE(fileBytes(), QByteArray("http://h/a.flv\r\n"));
}

void TestURLForm::clearHistoryWithoutFileCreatesEmptyOne()
{
    m_form->ClearURLHistory1->trigger();
    QVERIFY(QFileInfo(urlFile()).isFile());
    QCOMPARE(fileBytes(), QByteArray());
}

void TestURLForm::clearHistoryWriteFailureIgnored()
{
    // This folder is never created, so the history cannot be written below it. The list is cleared
    // all the same, and the question is the only box.
    m_form->AppPath = m_dir->filePath("gone") + "/";
    m_url->URLCombo->addItem("http://h/a.flv");
    m_form->ClearURLHistory1->trigger();
    QCOMPARE(m_dialogs->texts(), QStringList{"Clear URL History?"});
    QCOMPARE(history(), QStringList());
}

void TestURLForm::historyFileRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("expected");
    const QByteArray longLine = "http://h/" + QByteArray(100000, 'y');
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
    // CR LF counts as one line end, but LF CR as two. After "b" the LF ends that line and the lone
    // CR ends an empty one, which gives five entries, the last without a line end.
    QTest::newRow("empty lines") << QByteArray("a\r\n\r\nb\n\rc") << QList<QByteArray>{"a", "", "b", "", "c"};
    // The explicit length of 8 is needed because a plain C string would stop at the NUL. The text
    // ends there, so "c" never becomes an entry.
    QTest::newRow("NUL ends the text") << QByteArray("a\r\nb\0c\r\n", 8) << QList<QByteArray>{"a", "b"};
    // These bytes are not valid UTF-8 and must still come back unchanged.
    QTest::newRow("binary garbage") << QByteArray("\xff\xfe\x80\x01\x7f\r\n\xc3") << QList<QByteArray>{"\xff\xfe\x80\x01\x7f", "\xc3"};
    QTest::newRow("line of 100,000 characters") << longLine + "\r\n" << QList<QByteArray>{longLine};
}

void TestURLForm::historyFileRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, expected);
    put(bytes);
    // Showing the dialog is enough to load the file, so no menu action or modal run is needed.
    m_url->show();
    QList<QByteArray> shown;
    for (const QString& entry : history())
        shown.append(EncodeFileName(entry));
    m_url->hide();
    QCOMPARE(shown, expected);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestURLForm::unplayableAddressShowsMovieMessage_data()
{
    QTest::addColumn<bool>("serverAnswers");
    QTest::newRow("closed port") << false;
    QTest::newRow("not a video") << true;
}

void TestURLForm::typedRelativePathIsFoundBelowThePanesFolder()
{
    QVERIFY(QDir(m_dir->path()).mkpath("base/clips"));
    m_form->DirectoryListBox1->setDirectory(m_dir->filePath("base"));
    // Makes sure that the process's own folder could not give the expected location by chance. The
    // source stays as typed, while the location is joined to the pane's folder. Only the folders
    // exist, not the clip.
    QVERIFY(QDir::currentPath() != m_dir->filePath("base"));
    openAddress("clips/a.flv");
    QCOMPARE(m_form->DirectoryListBox1->directory(), m_dir->filePath("base"));
    QCOMPARE(m_form->WebBrowser1->movie()->source(), QStringLiteral("clips/a.flv"));
    QCOMPARE(m_form->WebBrowser1->movie()->location(), m_dir->filePath("base/clips/a.flv"));
}

void TestURLForm::unplayableAddressShowsMovieMessage()
{
    QFETCH(bool, serverAnswers);
    TestHttpServer server({.bodies = {"<html>not a video</html>\r\n"},
                           .contentType = "text/html",
                           .ranges = TestHttpReply::Ranges::Ignore,
                           .keepAlive = false});
    QVERIFY(server.isListening());
    // The address is taken while the server still listens. Closing it afterwards leaves an address
    // whose port refuses connections.
    const QString address = server.url("clip.flv");
    if (!serverAnswers)
        server.close();
    openAddress(address);
    MovieWidget* movie = m_form->WebBrowser1->movie();
    QVERIFY(movie);
    // The failure arrives some time after openAddress has returned, so the message is waited for.
    // It appears in the movie and not in a box, and the address is stored in the history
    // regardless.
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), 10000);
    QCOMPARE(m_form->CurrentFLV, address);
    QCOMPARE(fileBytes(), (address + "\r\n").toUtf8());
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestURLForm::hangingServerNeverFreezesWindow()
{
    // Accepts and never answers.
    TestHttpServer server({.silent = true});
    QVERIFY(server.isListening());
    const QString hanging = server.url("clip.flv");
    openAddress(hanging);
    // Waits until the request has arrived, so that the measurement below covers the time spent
    // waiting for an answer.
    QTRY_VERIFY(!server.requests().isEmpty());

    // The window goes on turning while the movie waits for the server: a
    // freeze would be the whole 15 s the movie waits. How long it may stall
    // at most, and how soon another address opens, bench_urllist measures.
    MovieWidget* movie = m_form->WebBrowser1->movie();
    QVERIFY(movie);
    {
        // qWait keeps the event loop running for 3 s while the watch measures. The limit of 2000
        // ms leaves room for a slow machine, yet lies far below a 15 s freeze.
        const StallWatch watch;
        QTest::qWait(3000);
        QVERIFY2(watch.longest() < 2000, qPrintable(QStringLiteral("stalled %1 ms").arg(watch.longest())));
    }
    // Still waiting: the server sent nothing, so the movie has neither a
    // length nor a message.
    QCOMPARE(server.bodyBytesSent(), 0);
    QVERIFY(movie->message().isEmpty());
    QCOMPARE(movie->duration(), 0.0);

    // Another address replaces the stalled movie without waiting for it.
    const QString next = QStringLiteral("http://127.0.0.1:9/next.flv");
    openAddress(next);
    QCOMPARE(m_form->WebBrowser1->movie()->source(), next);
    // Both addresses are in the history in the order opened, though the first never delivered
    // anything.
    QCOMPARE(fileBytes(), (hanging + "\r\n" + next + "\r\n").toUtf8());
}

QTEST_MAIN(TestURLForm)
#include "tst_urlform.moc"
