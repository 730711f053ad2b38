/*
 * Checks the main window against fixed expectations: its flags and size, the rectangles of its
 * parts, the menu captions, and the line File > Exit leaves in Recent.dat. QtTest calls init() and
 * cleanup() around every test function, and around every data row, so the tests share nothing but
 * what the fixture sets up. init() starts the program through the fixture, shows the form and
 * waits until it is exposed. The start-up position is checked on a second, local form, which goes
 * through FormCreate() before it is shown.
 */
#include "app/tmainform.h"
#include "platform/widgets/statusbar.h"
#include "support/programfixture.h"
#include "support/screencentre.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QtTest>

// How the main window looks: what is where, and the menus with their captions.
class TestMainForm : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowSettings();
    void componentGeometry_data();
    void componentGeometry();
    void menuBar();
    void popupMenu();
    void splitterKeepsBothListsAtLeast30();
    void frameCentredOnScreenAtStart();
    void exitClosesAndWritesRecent();
};

void TestMainForm::init()
{
    // The lines below use m_form, so they must not run when the start failed.
    if (!startProgram())
        return;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestMainForm::cleanup()
{
    finishProgram();
}

void TestMainForm::windowSettings()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Korvalo v1.0"));
    QVERIFY(m_form->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(m_form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_form->centralWidget()->size(), QSize(692, 432));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    // The menu bar's height depends on style and font, so it is measured here; the fixed 432 is
    // the area below it.
    QCOMPARE(m_form->height(), m_form->menuBar()->height() + 432);
    QCOMPARE(m_form->font().family(), QStringLiteral("Arial"));
    // pixelSize() gives -1 for a font set in points, so this also requires the size to be set in
    // pixels.
    QCOMPARE(m_form->font().pixelSize(), 12);
    QVERIFY(!m_form->windowIcon().isNull());
    QVERIFY(m_form->acceptDrops());
}

void TestMainForm::componentGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");

    // The outer parts tile the 692 x 432 area without gaps. Downwards: 9 + 395 + 9 + 19 = 432.
    // Across: 9 + 502 + 9 + 163 + 9 = 692. A change to one row therefore needs a matching change
    // in its neighbours.
    QTest::newRow("top margin") << "Panel3" << QRect(0, 0, 692, 9);
    QTest::newRow("status bar") << "StatusBar1" << QRect(0, 413, 692, 19);
    QTest::newRow("bottom margin") << "Panel4" << QRect(0, 404, 692, 9);
    QTest::newRow("left margin") << "Panel5" << QRect(0, 9, 9, 395);
    QTest::newRow("right margin") << "Panel7" << QRect(683, 9, 9, 395);
    QTest::newRow("folder pane") << "Panel1" << QRect(520, 9, 163, 395);
    QTest::newRow("gap") << "Panel6" << QRect(511, 9, 9, 395);
    QTest::newRow("player area") << "CapturePanel" << QRect(9, 9, 502, 395);
    // Rectangles are relative to the parent widget, so (0, 0, 502, 395) here means the host fills
    // the player area.
    QTest::newRow("page host") << "WebBrowser1" << QRect(0, 0, 502, 395);
    QTest::newRow("drive box holder") << "Panel2" << QRect(0, 0, 163, 33);
    QTest::newRow("drive box") << "DriveComboBox1" << QRect(0, 8, 163, 21);
    // Relative to the splitter: 104 for the folders, 8 for the handle and 250 for the files make
    // its height of 362.
    QTest::newRow("folder list") << "DirectoryListBox1" << QRect(0, 0, 163, 104);
    QTest::newRow("file list") << "FileListBox1" << QRect(0, 112, 163, 250);
    QTest::newRow("splitter") << "Splitter1" << QRect(0, 33, 163, 362);
}

void TestMainForm::componentGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // The search goes through all descendants and gives null for an unknown name, which must be
    // caught before geometry() is called.
    auto* widget = m_form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
}

void TestMainForm::menuBar()
{
    // The menus are flattened into one list: a top caption as it is, its entries indented by two
    // spaces, separators as "-".
    QStringList shown;
    for (QAction* top : m_form->menuBar()->actions()) {
        shown << top->text();
        if (top->menu()) {
            for (QAction* entry : top->menu()->actions()) {
                // The favourites' list shows only once there are favourites.
                if (entry->isVisible())
                    shown << "  " + (entry->isSeparator() ? QStringLiteral("-") : entry->text());
            }
        }
    }
    // "Alt+F4" is plain caption text: the loop further down requires that no action has a
    // shortcut. "ScreenShot" has nothing below it because it is an action without a menu.
    QCOMPARE(shown, QStringList({"File", "  Open FLV File...", "  Open FLV URL...", "  -", "  Exit   Alt+F4",
                                 "Favorites", "  Add To Favorites", "  Reset and Clear", "  -",
                                 "ScreenShot",
                                 "Options", "  Clear URL History", "  -", "  Always Play FullScreen",
                                 "View", "  Full Screen (slower)",
                                 "Help", "  About", "  -", "  Korvalo Homepage"}));
    QVERIFY(!m_form->ScreenShot1->menu());
    QVERIFY(m_form->AlwaysPlayFullScreen->isCheckable());
    QVERIFY(!m_form->AlwaysPlayFullScreen->isChecked());
    QList<QAction*> entries = m_form->menuBar()->actions() + m_form->PopupMenu1->actions();
    for (QAction* top : m_form->menuBar()->actions()) {
        if (top->menu())
            entries += top->menu()->actions();
    }
    for (QAction* action : entries) {
        QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
        // A hidden entry may be disabled, but a visible one must be usable.
        QVERIFY2(action->isEnabled() || !action->isVisible(), qPrintable(action->text()));
    }
}

void TestMainForm::popupMenu()
{
    QStringList shown;
    for (QAction* entry : m_form->PopupMenu1->actions())
        shown << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    QCOMPARE(shown, QStringList({"Refresh List", "-", "Add To Favorites"}));
}

void TestMainForm::splitterKeepsBothListsAtLeast30()
{
    // The request gives one list everything and the other nothing. A collapsible pane would shrink
    // to 0, so getting 30 shows both that the minimum holds and that the pane cannot collapse.
    m_form->Splitter1->setSizes({1000, 0});
    QCOMPARE(m_form->Splitter1->sizes().at(1), 30);
    m_form->Splitter1->setSizes({0, 1000});
    QCOMPARE(m_form->Splitter1->sizes().at(0), 30);
}

void TestMainForm::frameCentredOnScreenAtStart()
{
    // Its boxes, if any, go to the fixture's dialogs.
    TMainForm form;
    // Set before FormCreate(), which reads its lists from this folder. The slash is needed because
    // file names are appended directly.
    form.AppPath = m_dir->path() + "/";
    form.FormCreate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Polled, since the window system may still move the frame after exposure. The helper's text
    // is empty once the frame is centred and otherwise becomes the failure message.
    QTRY_VERIFY2(FrameOffCentre(form.frameGeometry()).isEmpty(), qPrintable(FrameOffCentre(form.frameGeometry())));
}

void TestMainForm::exitClosesAndWritesRecent()
{
    m_form->Exit->trigger();
    QVERIFY(!m_form->isVisible());
    QFile recent(m_form->AppPath + "Recent.dat");
    QVERIFY(recent.open(QIODevice::ReadOnly));
    const QByteArray bytes = recent.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    // One line end, at the very end, means one line; chopped(2) below removes it to leave the bare
    // path.
    QCOMPARE(bytes.count("\r\n"), 1);
    QVERIFY(QFileInfo(QString::fromUtf8(bytes.chopped(2))).isDir());
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
