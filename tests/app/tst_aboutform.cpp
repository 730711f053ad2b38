/*
 * Tests the About window inside a started program. init() gives the main window a TAboutForm and
 * routes the homepage's URL scheme to a UrlRecorder, so an opened homepage is recorded and no
 * browser starts. Layout tests show the window directly, while tests of its modal behaviour go
 * through runAbout(), which triggers the menu command and runs a lambda in the modal loop; that
 * lambda has to close the window itself. The tests at the end leave the window aside and check how
 * the address of the shipped page is found and how it is shortened for display.
 */
#include "app/buildinfo.h"
#include "app/homepage.h"
#include "app/taboutform.h"
#include "app/tmainform.h"
#include "platform/widgets/linklabel.h"
#include "support/modalhelper.h"
#include "support/programfixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>

// Stands in for the desktop's web browser: keeps every address it is asked
// to open.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;
    // Set by init() and not owned; while it is null, aboutVisibleAtOpen stays false.
    QWidget* about = nullptr;
    // Describes the latest open() alone, as each call overwrites it.
    bool aboutVisibleAtOpen = false;

public slots:
    // QDesktopServices calls this by its name "open", so it has to stay a slot taking one QUrl.
    // Visibility is sampled at the moment of the call, because by the end of a test the window is
    // closed again.
    void open(const QUrl& url)
    {
        opened.append(url);
        aboutVisibleAtOpen = about && about->isVisible();
    }
};

// The About window and the Help menu's two commands.
class TestAboutForm : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test and each data row, so no test
    // inherits a window or recorded addresses from the one before. A slot ending in _data supplies
    // the rows for the test of the same name.
    void init();
    void cleanup();
    void windowSettings();
    void componentGeometry_data();
    void componentGeometry();
    void tabs();
    void aboutTab();
    void logoIsDrawn();
    void memoLines();
    void memoLinesFitWithoutWrapping();
    void memoIsReadOnly();
    void shownModalCentred();
    void tabRememberedBetweenShowings();
    void okReturnAndEscape();
    void homepageCommandLeavesWindowHidden();
    void labelClickOpensHomepageAndStaysOpen();
    void pressOutsideLabelOpensNothing();
    void longAddressIsElided();
    void defaultHomepageIsShippedPage();
    void shippedPageFound_data();
    void shippedPageFound();
    void builtProgramFindsItsPage();
    void withoutScheme_data();
    void withoutScheme();

private:
    // Help > "About", with inside run once the window is up. A window left
    // open is closed after a while so a failing test cannot hang.
    void runAbout(const std::function<void()>& inside);

    TAboutForm* m_about = nullptr; // m_form's child
    std::unique_ptr<UrlRecorder> m_browser;
    // Remembered so that cleanup() unregisters the same scheme that init() registered, "file" when
    // the homepage is the shipped page.
    QString m_scheme;
};

void TestAboutForm::init()
{
    // Everything below needs m_form, so a failed start ends here.
    if (!startProgram())
        return;
    m_about = new TAboutForm(m_form.get());
    m_form->attach(*m_about);
    m_browser = std::make_unique<UrlRecorder>();
    m_browser->about = m_about;
    m_scheme = QUrl(HomepageAddress()).scheme();
    // The redirection covers this one scheme; an address with another scheme would still go to the
    // desktop.
    QDesktopServices::setUrlHandler(m_scheme, m_browser.get(), "open");
}

void TestAboutForm::cleanup()
{
    // Unregistered while the recorder still exists, as Qt requires of a handler object.
    QDesktopServices::unsetUrlHandler(m_scheme);
    finishProgram([this] { m_browser.reset(); });
}

// The helper is set up before the trigger, because the command does not return until the modal
// window has closed. A failing QVERIFY returns from the function it stands in: inside the lambda
// it skips the lines that would close the window, and in here it leaves the caller running on
// after runAbout(). The last check holds every lambda to closing the window.
void TestAboutForm::runAbout(const std::function<void()>& inside)
{
    ModalHelper about(m_about, inside);
    m_form->About1->trigger();
    QVERIFY2(about.failure().isEmpty(), qPrintable(about.failure()));
    QVERIFY(!m_about->isVisible());
}

void TestAboutForm::windowSettings()
{
    QCOMPARE(m_about->windowTitle(), QStringLiteral("Korvalo"));
    QCOMPARE(m_about->size(), QSize(274, 259));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(m_about->minimumSize(), m_about->maximumSize());
    QVERIFY(m_about->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(m_about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(m_about->font().family(), QStringLiteral("Arial"));
    QCOMPARE(m_about->font().pixelSize(), 12);
    QVERIFY(!m_about->windowIcon().isNull());
    // An icon made from an unreadable file can be non-null and still draw nothing, so a pixmap is
    // asked for as well.
    QVERIFY(!m_about->windowIcon().pixmap(32).isNull());
    QCOMPARE(m_about->findChildren<QPushButton*>().size(), 1);
    QCOMPARE(m_about->OkButton->text(), QStringLiteral("Ok"));
    // A QDialog presses its default button on Return, and push buttons in a dialog are autoDefault
    // unless told otherwise. Both must be off for Return to leave the window open, which
    // okReturnAndEscape() tries with real keys.
    QVERIFY(!m_about->OkButton->isDefault());
    QVERIFY(!m_about->OkButton->autoDefault());
}

void TestAboutForm::componentGeometry_data()
{
    // Positions are relative to each widget's parent, so the logo and the labels are measured
    // within Panel1. Where sizeToo is false the label's size follows its text and font, and the 0
    // x 0 in the row is not compared.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("sizeToo");

    QTest::newRow("page control") << "PageControl1" << QRect(8, 8, 257, 209) << true;
    QTest::newRow("ok") << "OkButton" << QRect(216, 224, 49, 25) << true;
    QTest::newRow("logo") << "Image1" << QRect(16, 16, 218, 58) << true;
    QTest::newRow("version") << "Label2" << QRect(16, 88, 0, 0) << false;
    QTest::newRow("credit") << "Label4" << QRect(16, 112, 0, 0) << false;
    QTest::newRow("home") << "Label3" << QRect(16, 136, 0, 0) << false;
    QTest::newRow("address") << "URLLabel" << QRect(56, 136, 0, 0) << false;
}

void TestAboutForm::componentGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, sizeToo);
    m_about->show();
    // Layouts settle when the window is shown; geometry read earlier could still change.
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    // Found by object name, so renaming a widget's object breaks its row here.
    auto* widget = m_about->findChild<QWidget*>(name);
    QVERIFY(widget);
    if (sizeToo)
        QCOMPARE(widget->geometry(), geometry);
    else
        QCOMPARE(widget->pos(), geometry.topLeft());
    // Every label shows all of its text, inside the panel.
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        QVERIFY(label->height() >= label->fontMetrics().height());
        QVERIFY(m_about->Panel1->rect().contains(label->geometry()));
    }
    m_about->hide();
}

void TestAboutForm::tabs()
{
    QTabBar* bar = m_about->PageControl1->tabBar();
    QCOMPARE(bar->count(), 2);
    QCOMPARE(m_about->PageControl1->widget(0), m_about->TabSheet1);
    QCOMPARE(m_about->PageControl1->widget(1), m_about->TabSheet2);
    QCOMPARE(bar->tabText(0), QStringLiteral("About"));
    QCOMPARE(bar->tabText(1), QStringLiteral("Tech"));
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    QCOMPARE(bar->tabRect(0).width(), 50);
    QCOMPARE(bar->tabRect(1).width(), 50);
    QCOMPARE(m_about->PageControl1->currentWidget(), m_about->TabSheet1);
    // Each tab's content fills it.
    QCOMPARE(m_about->Panel1->geometry(), m_about->TabSheet1->rect());
    // The memo is measured after its tab becomes current, since a page that has not been shown may
    // not be laid out yet.
    m_about->PageControl1->setCurrentIndex(1);
    QCOMPARE(m_about->Memo1->geometry(), m_about->TabSheet2->rect());
    m_about->hide();
}

void TestAboutForm::aboutTab()
{
    const QPalette panel = m_about->Panel1->palette();
    // The palette colour alone would paint nothing: a plain child widget fills its background only
    // with autoFillBackground on.
    QVERIFY(m_about->Panel1->autoFillBackground());
    QCOMPARE(panel.color(QPalette::Window), QColor(Qt::white));
    for (QLabel* label : {m_about->Label2, m_about->Label4, m_about->Label3})
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(m_about->Label2->text(), QStringLiteral("Version 1.0"));
    QVERIFY(m_about->Label4->text().contains(QStringLiteral("Korvalo developers")));
    QVERIFY(m_about->Label4->text().contains(QStringLiteral("2026")));
    QCOMPARE(m_about->Label3->text(), QStringLiteral("Home:"));

    LinkLabel* url = m_about->URLLabel;
    // fullText() is compared because text() may hold a version shortened to fit the panel.
    QCOMPARE(url->fullText(), WithoutScheme(HomepageAddress()));
    QVERIFY(!url->fullText().contains(QStringLiteral("://")));
    QCOMPARE(url->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(url->toolTip(), QStringLiteral("Korvalo Homepage"));
    QVERIFY(!url->font().underline());
    QCOMPARE(url->font().family(), QStringLiteral("Arial"));
    QCOMPARE(url->font().pixelSize(), 12);
    // Unlike the three labels above, the address keeps the application's own text colour.
    QCOMPARE(url->palette().color(QPalette::WindowText), QGuiApplication::palette().color(QPalette::WindowText));
}

void TestAboutForm::logoIsDrawn()
{
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    // Image1 is placed within the panel, so its position can be used directly in a picture of the
    // panel.
    const QImage shown = m_about->Panel1->grab().toImage();
    const QRect logo = m_about->Image1->geometry();
    // The film frame's blue, the play mark's orange and white around the name.
    auto near = [](QColor a, QColor b) {
        // The differences of the three channels are added up, which leaves room for smoothed
        // edges: 10 off in each channel gives 30 and passes, 20 off in two gives 40 and fails.
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 40;
    };
    // On a scaled screen the picture has more pixels than the widget has units. At ratio 2, with
    // the logo at 16,16, the point 6,29 of the logo is 22,45 in the panel and is read from pixel
    // 44,90.
    const qreal scale = shown.devicePixelRatio();
    auto pixel = [&](int x, int y) { return shown.pixelColor(QPoint(logo.x() + x, logo.y() + y) * scale); };
    QVERIFY(near(pixel(6, 29), QColor(0x1d, 0x3b, 0x6e)));
    QVERIFY(near(pixel(28, 29), QColor(0xff, 0x8a, 0x00)));
    QVERIFY(near(pixel(120, 4), Qt::white));
    QVERIFY(near(pixel(66, 29), Qt::white));
    m_about->hide();
}

void TestAboutForm::memoLines()
{
    const QStringList lines = m_about->Memo1->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 12);
    // toPlainText() also turns a soft line break within a paragraph into a newline, so the block
    // count is what shows that these are twelve separate paragraphs.
    QCOMPARE(m_about->Memo1->document()->blockCount(), 12);
    QCOMPARE(lines.at(0), QStringLiteral("Korvalo Uses:"));
    // Counted from 0, the memo is a heading (0), a blank (1), four items (2 to 5), a blank (6), a
    // heading (7), a blank (8) and three items (9 to 11). Inserting a line shifts every index
    // after it in this test.
    for (int empty : {1, 6, 8})
        QCOMPARE(lines.at(empty), QString());
    QCOMPARE(lines.at(7), QStringLiteral("Requires:"));
    QCOMPARE(lines.at(10), QStringLiteral("*800x600 Screen Resolution or Larger."));
    // Item 10 is left out because its whole text, star included, is compared above.
    for (int credited : {2, 3, 4, 5, 9, 11})
        QVERIFY2(lines.at(credited).startsWith(QLatin1Char('*')), qPrintable(lines.at(credited)));
    // What this build really uses and needs, not the browser plug-ins of old.
    QVERIFY(lines.at(2).contains(QStringLiteral("Qt " QT_VERSION_STR)));
    QVERIFY(lines.at(3).contains(QStringLiteral("libmpv")) && lines.at(3).contains(QStringLiteral("FFmpeg")));
    QVERIFY(lines.at(4).contains(QStringLiteral("https://mpv.io")));
    QVERIFY(lines.at(4).contains(QStringLiteral("https://ffmpeg.org")));
    QVERIFY(lines.at(5).startsWith(QStringLiteral("*Built with ")));
    // Built from the major and minor numbers alone, so compiling with another patch release does
    // not change this line.
    QCOMPARE(lines.at(9), QStringLiteral("*Qt %1.%2 or Higher.").arg(QT_VERSION_MAJOR).arg(QT_VERSION_MINOR));
    QVERIFY(lines.at(11).startsWith(QStringLiteral("*libmpv ")));
    for (const QString& line : lines) {
        // The search ignores case and matches parts of words, so even "flashing" in a credit would
        // fail.
        for (const char* foreign : {"Internet Explorer", "ActiveX", "Flash", "Macromedia", "Delphi", "Borland"})
            QVERIFY2(!line.contains(QLatin1String(foreign), Qt::CaseInsensitive), qPrintable(line));
    }
}

void TestAboutForm::memoLinesFitWithoutWrapping()
{
    // The memo's tab has to be current, because isVisible() is false for the scroll bars of a
    // hidden page.
    m_about->PageControl1->setCurrentIndex(1);
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    QPlainTextEdit* memo = m_about->Memo1;
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(memo->verticalScrollBar()->isVisible());
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    // With no horizontal scroll bar, a line wider than the memo could not be read.
    const int room = memo->viewport()->width() - 2 * int(memo->document()->documentMargin());
    // The viewport already excludes the vertical scroll bar, and room takes the document margin
    // off both sides: a viewport of 230 with a margin of 4 leaves 222 pixels for a line.
    for (const QString& line : memo->toPlainText().split(QLatin1Char('\n')))
        QVERIFY2(memo->fontMetrics().horizontalAdvance(line) <= room, qPrintable(line));
    m_about->hide();
    m_about->PageControl1->setCurrentIndex(0);
}

void TestAboutForm::memoIsReadOnly()
{
    const QString before = m_about->Memo1->toPlainText();
    runAbout([&] {
        m_about->PageControl1->setCurrentIndex(1);
        m_about->Memo1->setFocus();
        QTest::keyClicks(m_about->Memo1, "typed");
        QTest::keyClick(m_about->Memo1, Qt::Key_Delete);
        QTest::keyClick(m_about->Memo1, Qt::Key_Backspace);
        QTest::keyClick(m_about->Memo1, Qt::Key_V, Qt::ControlModifier);
        // Return must neither add a line to the memo nor close the dialog around it, so visibility
        // is checked before Ok is clicked.
        QTest::keyClick(m_about->Memo1, Qt::Key_Return);
        QVERIFY(m_about->isVisible());
        m_about->OkButton->click();
    });
    QVERIFY(m_about->Memo1->isReadOnly());
    QCOMPARE(m_about->Memo1->toPlainText(), before);
}

void TestAboutForm::shownModalCentred()
{
    runAbout([&] {
        QCOMPARE(QApplication::activeModalWidget(), m_about);
        QVERIFY(m_about->isModal());
        // The available area leaves out desktop panels, so its centre can differ from the centre
        // of the whole screen.
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        const QPoint at = m_about->frameGeometry().center();
        // Both points are taken first and the window is closed before the check, so a failing
        // check does not leave the modal loop waiting.
        m_about->OkButton->click();
        // manhattanLength() adds the horizontal and vertical distances: 3 and 3 make 6 and pass, 4
        // and 3 make 7 and fail.
        QVERIFY2((at - centre).manhattanLength() <= 6,
                 qPrintable(QStringLiteral("centre at %1,%2 of %3,%4").arg(at.x()).arg(at.y()).arg(centre.x()).arg(centre.y())));
    });
}

// All three showings use the same TAboutForm, which is hidden and not destroyed in between, so the
// chosen tab survives. One showing ends with Ok and the next with the close box, so both ways out
// are covered.
void TestAboutForm::tabRememberedBetweenShowings()
{
    runAbout([&] {
        QCOMPARE(m_about->PageControl1->currentWidget(), m_about->TabSheet1);
        QTabBar* bar = m_about->PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(m_about->PageControl1->currentWidget(), m_about->TabSheet2);
        m_about->OkButton->click();
    });
    runAbout([&] {
        QCOMPARE(m_about->PageControl1->currentWidget(), m_about->TabSheet2);
        QTabBar* bar = m_about->PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        // The close box.
        m_about->close();
    });
    runAbout([&] {
        QCOMPARE(m_about->PageControl1->currentWidget(), m_about->TabSheet1);
        m_about->OkButton->click();
    });
}

void TestAboutForm::okReturnAndEscape()
{
    // Neither Accepted (1) nor Rejected (0), so a lambda that stops early cannot pass as a result.
    int result = -1;
    runAbout([&] {
        m_about->activateWindow();
        m_about->OkButton->setFocus();
        // The keys go to the dialog and to the focused button separately: a key the button ignores
        // travels on to the dialog, where Escape would normally reject and Return would press a
        // default button.
        for (QWidget* target : {static_cast<QWidget*>(m_about), static_cast<QWidget*>(m_about->OkButton)}) {
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QVERIFY(m_about->isVisible());
        QTest::mouseClick(m_about->OkButton, Qt::LeftButton);
        result = m_about->result();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(m_browser->opened.isEmpty());
}

void TestAboutForm::homepageCommandLeavesWindowHidden()
{
    // Triggered directly and not through runAbout(), since no modal window may open here.
    m_form->KorvaloHomepage1->trigger();
    // Comparing the whole list checks the number of openings too: the address must be opened
    // exactly once, with its scheme.
    QCOMPARE(m_browser->opened, QList<QUrl>{QUrl(HomepageAddress())});
    QVERIFY(!m_browser->aboutVisibleAtOpen);
    QVERIFY(!m_about->isVisible());
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestAboutForm::labelClickOpensHomepageAndStaysOpen()
{
    runAbout([&] {
        QTest::mouseClick(m_about->URLLabel, Qt::LeftButton);
        QCOMPARE(m_browser->opened, QList<QUrl>{QUrl(HomepageAddress())});
        // This is what sets the label apart from the menu command: the window is on screen while
        // the page opens and stays there afterwards.
        QVERIFY(m_browser->aboutVisibleAtOpen);
        QVERIFY(m_about->isVisible());
        // The right button must not count as a click on the link, so the number of recorded
        // addresses stays at 1.
        QTest::mouseClick(m_about->URLLabel, Qt::RightButton);
        QCOMPARE(m_browser->opened.size(), 1);
        m_about->OkButton->click();
    });
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestAboutForm::pressOutsideLabelOpensNothing()
{
    runAbout([&] {
        LinkLabel* url = m_about->URLLabel;
        // Pressed on the address, released beside it: no click.
        QTest::mousePress(url, Qt::LeftButton, {}, QPoint(2, 2));
        // The release lies 20 pixels beyond the label's right edge but is still delivered to the
        // label, as happens with a real mouse while the button is held.
        QTest::mouseRelease(url, Qt::LeftButton, {}, QPoint(url->width() + 20, 2));
        QTest::mouseClick(m_about->Label3, Qt::LeftButton);
        QTest::mouseClick(m_about->Panel1, Qt::LeftButton);
        m_about->OkButton->click();
    });
    QVERIFY(m_browser->opened.isEmpty());
}

void TestAboutForm::longAddressIsElided()
{
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    LinkLabel* url = m_about->URLLabel;
    const QString address = WithoutScheme(HomepageAddress());
    // The space runs from the label's left edge to the panel's right edge.
    const int room = m_about->Panel1->width() - url->x();
    QVERIFY(url->x() + url->width() <= m_about->Panel1->width());

    // 11 + 80 + 11 = 102 characters, far wider than a label that starts 56 pixels into a panel
    // inside a 257 pixel tab control.
    const QString longAddress = QStringLiteral("/usr/share/") + QString(80, QLatin1Char('k')) + QStringLiteral("/index.html");
    url->setFullText(longAddress);
    // U+2026 is the ellipsis character. It has to stand before the end of the path, so that the
    // file name can still be read.
    QVERIFY2(url->text().contains(QChar(0x2026)), qPrintable(url->text()));
    QVERIFY(url->text().endsWith(QStringLiteral("index.html")));
    QVERIFY(url->fontMetrics().horizontalAdvance(url->text()) <= room);
    // Shortening must touch the displayed text alone, or the complete address would be lost.
    QCOMPARE(url->fullText(), longAddress);

    // A short text after a long one has to appear whole, with no ellipsis left over.
    url->setFullText(QStringLiteral("host/k"));
    QCOMPARE(url->text(), QStringLiteral("host/k"));
    url->setFullText(address);
    m_about->hide();
}

void TestAboutForm::defaultHomepageIsShippedPage()
{
    // A configured homepage takes the place of the shipped page, so the comparison below would not
    // apply to such a build.
    if (KorvaloHomepage[0] != '\0')
        QSKIP("this build was configured with its own homepage");
    // Here the search starts from the folder of the test program, not from that of the player.
    QCOMPARE(HomepageAddress(), ShippedPageAddress(QCoreApplication::applicationDirPath()));
    QCOMPARE(QUrl(HomepageAddress()).scheme(), QStringLiteral("file"));
}

void TestAboutForm::shippedPageFound_data()
{
    // built and installed choose which pages are created, and builtIsFolder puts a folder where
    // the built page would be. The built page wins whenever it is a file; otherwise the installed
    // address is expected, even if nothing exists there.
    QTest::addColumn<bool>("built");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("builtIsFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("installed") << false << true << false << "installed";
    QTest::newRow("build tree") << true << false << false << "built";
    QTest::newRow("both: the one beside the program") << true << true << false << "built";
    QTest::newRow("neither: the installed address") << false << false << false << "installed";
    QTest::newRow("a folder beside the program is no page") << false << true << true << "installed";
}

void TestAboutForm::shippedPageFound()
{
    QFETCH(bool, built);
    QFETCH(bool, installed);
    QFETCH(bool, builtIsFolder);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Deep enough that the installed page's way up stays inside root.
    const QString program = root.filePath(QStringLiteral("a/b/c/bin"));
    QVERIFY(QDir().mkpath(program));
    // cleanPath() resolves the ".." steps, so the path can be compared with the address and
    // checked against root.
    const QString builtPage = QDir::cleanPath(program + '/' + BuiltPageFromProgram);
    const QString installedPage = QDir::cleanPath(program + '/' + InstalledPageFromProgram);
    // Stops the test before it could create files outside the temporary folder.
    QVERIFY(builtPage.startsWith(root.path()) && installedPage.startsWith(root.path()));
    // With equal paths the rows could not tell which page had been chosen.
    QVERIFY(builtPage != installedPage);
    const auto makePage = [](const QString& path) {
        // Opening a file for writing does not create its folder, so that comes first.
        QDir().mkpath(QFileInfo(path).path());
        QFile page(path);
        return page.open(QIODevice::WriteOnly) && page.write("<title>Korvalo</title>") > 0;
    };
    if (built)
        QVERIFY(makePage(builtPage));
    if (builtIsFolder)
        QVERIFY(QDir().mkpath(builtPage));
    if (installed)
        QVERIFY(makePage(installedPage));

    const QString address = ShippedPageAddress(program);
    QCOMPARE(QUrl(address), QUrl::fromLocalFile(expected == "built" ? builtPage : installedPage));
    // Without its scheme the file address is the plain path again, which is what the About window
    // shows.
    QCOMPARE(WithoutScheme(address), expected == "built" ? builtPage : installedPage);
}

void TestAboutForm::builtProgramFindsItsPage()
{
    // The program as built, where ./scripts/run.sh starts it: its page and the
    // page's logo are there to be opened.
    const QString binary = qEnvironmentVariable("KORVALO_BINARY");
    // A missing variable fails the test and does not skip it, so the check cannot silently drop
    // out of a run.
    QVERIFY2(!binary.isEmpty(), "KORVALO_BINARY names the built program");
    const QUrl address(ShippedPageAddress(QFileInfo(binary).absolutePath()));
    QVERIFY(address.isLocalFile());
    QFile page(address.toLocalFile());
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(address.toString() + ": " + page.errorString()));
    QVERIFY(page.readAll().contains("<title>Korvalo</title>"));
    // The logo has to lie in the same folder as the page.
    QVERIFY(QFileInfo(QFileInfo(page).dir().filePath(QStringLiteral("korvalo-logo.svg"))).isFile());
}

void TestAboutForm::withoutScheme_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::newRow("installed page") << "file:///usr/share/korvalo/index.html" << "/usr/share/korvalo/index.html";
    QTest::newRow("web page") << "https://korvalo.example/about" << "korvalo.example/about";
    // The scheme is recognised in capitals, and the case of the rest is kept.
    QTest::newRow("capital scheme") << "HTTP://Host/A" << "Host/A";
    QTest::newRow("no slashes") << "mailto:team@korvalo.example" << "team@korvalo.example";
    QTest::newRow("no scheme") << "/usr/share/korvalo/index.html" << "/usr/share/korvalo/index.html";
    // A colon after a slash does not end a scheme, so the path stays whole.
    QTest::newRow("colon later") << "/a/b:c" << "/a/b:c";
    QTest::newRow("empty") << "" << "";
}

void TestAboutForm::withoutScheme()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QCOMPARE(WithoutScheme(address), shown);
}

// QTEST_MAIN creates the QApplication that widgets need. The Q_OBJECT classes are defined in a
// .cpp, so the code moc generates for them is included below; without it the test would not link.
QTEST_MAIN(TestAboutForm)
#include "tst_aboutform.moc"
