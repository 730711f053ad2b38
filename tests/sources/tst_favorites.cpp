/*
 * Checks that Favorites.dat and the list shown in the Favorites menu follow each other through
 * adding, clearing, loading and playing. AddToFavorites1 stores the source being played and
 * AddToFavorites2 the file selected in the file list; both look for a duplicate in the file before
 * adding to file and menu. FormCreate() loads the stored lines, so tests that start from stored
 * favourites write the file first and call it afterwards. The favourites live in a MenuList inside
 * the menu rather than as actions of their own, which is why some tests compare the action list
 * before and after. The later tests grab the opened menu as an image and measure where text is
 * drawn.
 */
#include "app/tmainform.h"
#include "support/unprivileged.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/widgets/filelistbox.h"
#include "platform/base/filenamecodec.h"
#include "platform/movie/moviewidget.h"
#include "platform/widgets/menulist.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "support/programfixture.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using Kind = RecordingDialogs::Kind;

// The favourites: Favorites.dat and the Favorites menu, changed side by side.
class TestFavorites : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, paired with cleanup(), which also makes
    // the temporary folder writable again.
    void init();
    void cleanup();
    void addPlayingSourceThenDuplicate();
    void duplicateTestReadsTheFileNotTheMenu();
    void nearlyEqualTextsAreDifferentFavorites_data();
    void nearlyEqualTextsAreDifferentFavorites();
    void failedWriteStillAddsEntry_data();
    void failedWriteStillAddsEntry();
    void unreadableFileWhileAddingAddsNothing();
    void addSelectedFileFromPopup();
    void openingMenuEnablesEntries_data();
    void openingMenuEnablesEntries();
    void resetAndClearAnsweredYes();
    void resetAndClearAnsweredNo();
    void resetAndClearWhenDeleteFails();
    void ampersandCaptionShowsAndPlaysExactly();
    void urlFavoritePlaysWithoutMovingPane();
    void favoriteInGoneFolderIsNotPlayed();
    void relativeFavoriteIsFoundBelowThePanesFolder_data();
    void relativeFavoriteIsFoundBelowThePanesFolder();
    void loadingAtStartup_data();
    void loadingAtStartup();
    void bytesThatAreNotUtf8SurviveAdding();
    void tabShowsWithinTheTextNotAsAColumn();
    void separatorShownWithNoFavorites();
    void menuShowsEveryChangeAtTheNextOpening_data();
    void menuShowsEveryChangeAtTheNextOpening();

private:
    QString favoritesFile() const { return m_dir->filePath("Favorites.dat"); }
    QByteArray fileBytes() const;
    void put(const QString& path, const QByteArray& bytes) const;
    // The favourites the menu holds, each checked to show as its caption.
    QStringList menuSources() const;
    // Chooses a favourite with the mouse in the opened menu.
    void chooseEntry(int entry);
    void setPlaying(const QString& source);
    void openFavoritesMenu();
    // The Favorites menu as shown, with the rows of its entries.
    QImage shownMenu();
    void allowUnprivilegedAccess() const;
};

void TestFavorites::init()
{
    startProgram();
}

void TestFavorites::cleanup()
{
    finishProgram([this] {
        // Folders made read-only by a test must be removable again.
        if (m_dir)
            ::chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
    });
}

// A missing or unreadable file gives "<no file>" and not an empty array, so that it cannot be
// mistaken for an existing empty file.
QByteArray TestFavorites::fileBytes() const
{
    QFile file(favoritesFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Replaces what the file held before, as WriteOnly truncates. The file is closed on return, so the
// bytes are on disk before the program reads them.
void TestFavorites::put(const QString& path, const QByteArray& bytes) const
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList TestFavorites::menuSources() const
{
    const QStringList sources = m_form->favoriteSources();
    MenuList* list = m_form->favoriteList();
    // Problems are returned as a one-entry list with a description, so the caller's QCOMPARE fails
    // and prints what was wrong.
    if (list->count() != sources.size())
        return {QStringLiteral("%1 shown for %2 favourites").arg(list->count()).arg(sources.size())};
    for (int i = 0; i < sources.size(); ++i) {
        QString caption = sources[i];
        // A caption doubles each ampersand and turns a TAB into four spaces: "Tom & Jerry" is
        // shown as "Tom && Jerry". The stored source itself stays unchanged.
        caption.replace('&', "&&").replace('\t', "    ");
        if (list->text(i) != caption)
            return {"entry " + QString::number(i) + " shows " + list->text(i)};
    }
    return sources;
}

// Goes through real mouse events so that the list's own handling of a click is tested. The menu
// must be open first, and a chosen entry must close it.
void TestFavorites::chooseEntry(int entry)
{
    shownMenu();
    MenuList* list = m_form->favoriteList();
    QVERIFY(list->isVisible());
    list->scrollTo(list->model()->index(entry, 0));
    // entryRect() is in the list's coordinates while the events go to its viewport, so the point
    // is mapped. Scrolling comes first because it moves the entry.
    const QPoint at = list->viewport()->mapFrom(list, list->entryRect(entry).center());
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!m_form->Favorites->isVisible());
}

// Puts the form in the playing state without writing a page or waiting out a pause. No movie is
// created by this, so tests that look at the movie have to choose an entry instead.
void TestFavorites::setPlaying(const QString& source)
{
    m_form->CurrentFLV = source;
    m_form->showStatus(QStringLiteral("Now Playing.."), true);
}

// Opening the menu is what updates its entries. It is hidden again at once, and the enabled states
// it set can be read afterwards.
void TestFavorites::openFavoritesMenu()
{
    m_form->Favorites->popup(QPoint(0, 0));
    QTRY_VERIFY(m_form->Favorites->isVisible());
    m_form->Favorites->hide();
}

// QTemporaryDir creates its folder for the owner alone, so another user could not even reach the
// files in it.
void TestFavorites::allowUnprivilegedAccess() const
{
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777), 0);
}

void TestFavorites::addPlayingSourceThenDuplicate()
{
    // Favourites are not added as actions, so this list must be the same after any number of them.
    const QList<QAction*> fixed = m_form->Favorites->actions();
    setPlaying("/v/a.flv");
    m_form->AddToFavorites1->trigger();
    setPlaying("http://127.0.0.1:9/b.flv");
    m_form->AddToFavorites1->trigger();
    QCOMPARE(fileBytes(), QByteArray("/v/a.flv\r\nhttp://127.0.0.1:9/b.flv\r\n"));
    QCOMPARE(menuSources(), QStringList({"/v/a.flv", "http://127.0.0.1:9/b.flv"}));
    QVERIFY(m_dialogs->boxes().isEmpty());

    // The same source is still set as playing, so this third trigger is the duplicate.
    m_form->AddToFavorites1->trigger();
    QCOMPARE(m_dialogs->texts(), QStringList{"Favorite Already Exists."});
    QCOMPARE(fileBytes(), QByteArray("/v/a.flv\r\nhttp://127.0.0.1:9/b.flv\r\n"));
    QCOMPARE(menuSources(), QStringList({"/v/a.flv", "http://127.0.0.1:9/b.flv"}));
    QCOMPARE(m_form->Favorites->actions(), fixed);
}

void TestFavorites::duplicateTestReadsTheFileNotTheMenu()
{
    // Stored, but not in the menu: still a duplicate.
    put(favoritesFile(), "/v/stored.flv\r\n");
    setPlaying("/v/stored.flv");
    m_form->AddToFavorites1->trigger();
    QCOMPARE(m_dialogs->texts(), QStringList{"Favorite Already Exists."});
    QCOMPARE(menuSources(), QStringList());

    // In the menu, but no longer stored: added again.
    m_dialogs->clear();
    QVERIFY(QFile::remove(favoritesFile()));
    setPlaying("/v/menu.flv");
    m_form->AddToFavorites1->trigger();
    QVERIFY(QFile::remove(favoritesFile()));
    m_form->AddToFavorites1->trigger();
    QVERIFY(m_dialogs->boxes().isEmpty());
    // The menu got the entry twice, while the file was removed in between and therefore holds the
    // second addition alone.
    QCOMPARE(menuSources(), QStringList({"/v/menu.flv", "/v/menu.flv"}));
    QCOMPARE(fileBytes(), QByteArray("/v/menu.flv\r\n"));
}

void TestFavorites::nearlyEqualTextsAreDifferentFavorites_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("letter case") << "/Clips/A.flv" << "/clips/a.flv";
    QTest::newRow("trailing blank") << "/v/a.flv" << "/v/a.flv ";
    QTest::newRow("leading blank") << "/v/a.flv" << " /v/a.flv";
    QTest::newRow("url case") << "http://h/Clip.flv" << "http://h/clip.flv";
}

// Sources are compared exactly, with letter case and blanks counting, for paths and URLs alike.
// Each pair must therefore give two entries and no message.
void TestFavorites::nearlyEqualTextsAreDifferentFavorites()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    setPlaying(first);
    m_form->AddToFavorites1->trigger();
    setPlaying(second);
    m_form->AddToFavorites1->trigger();
    QVERIFY(m_dialogs->boxes().isEmpty());
    QCOMPARE(menuSources(), QStringList({first, second}));
    QCOMPARE(fileBytes(), (first + "\r\n" + second + "\r\n").toUtf8());
}

void TestFavorites::failedWriteStillAddsEntry_data()
{
    QTest::addColumn<bool>("programFolderGone");
    QTest::newRow("Favorites.dat is a folder") << false;
    QTest::newRow("program folder gone") << true;
}

void TestFavorites::failedWriteStillAddsEntry()
{
    QFETCH(bool, programFolderGone);
    if (programFolderGone)
        m_form->AppPath = m_dir->filePath("gone") + "/";
    else
        QVERIFY(QDir(m_dir->path()).mkdir("Favorites.dat"));
    setPlaying("/v/a.flv");
    m_form->AddToFavorites1->trigger();
    // Nothing was stored the first time, so the second attempt finds no duplicate: it fails to
    // save with its own message and adds a second menu entry.
    m_form->AddToFavorites1->trigger();
    QCOMPARE(m_dialogs->texts(), QStringList({"Unable To Save Favorite", "Unable To Save Favorite"}));
    QCOMPARE(menuSources(), QStringList({"/v/a.flv", "/v/a.flv"}));
    QVERIFY(!QFileInfo(m_form->AppPath + "Favorites.dat").isFile());
    // A failed save must leave no temporary file behind. The folder named Favorites.dat is not
    // listed here, since the filter takes files alone.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Differs from a failed write: when the stored list cannot be read, duplicates cannot be ruled
// out, so neither the file nor the menu gets the new source.
void TestFavorites::unreadableFileWhileAddingAddsNothing()
{
    allowUnprivilegedAccess();
    put(favoritesFile(), "/v/a.flv\r\n");
    QCOMPARE(::chmod(QFile::encodeName(favoritesFile()).constData(), 0), 0);
    setPlaying("/v/b.flv");
    {
        // Root could read the file in spite of its mode. The block ends before the checks, so they
        // run with the original rights again.
        EffectivelyUnprivileged nobody;
        m_form->AddToFavorites1->trigger();
    }
    QCOMPARE(m_dialogs->texts(Kind::Error), QStringList{"Cannot open file " + favoritesFile() + "."});
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(menuSources(), QStringList());
    QCOMPARE(fileBytes(), QByteArray("/v/a.flv\r\n"));
}

void TestFavorites::addSelectedFileFromPopup()
{
    QVERIFY(QDir(m_dir->path()).mkdir("clips"));
    const QString clip = m_dir->filePath("clips/a.flv");
    // An empty file will do, as it is listed by name and never played here.
    put(clip, "");
    m_form->DirectoryListBox1->setDirectory(m_dir->filePath("clips"));
    m_form->FileListBox1->setItemIndex(0);
    QCOMPARE(m_form->FileListBox1->selectedFilePath(), clip);

    // Nothing needs to be playing.
    m_form->AddToFavorites2->trigger();
    QCOMPARE(fileBytes(), (clip + "\r\n").toUtf8());
    QCOMPARE(menuSources(), QStringList{clip});

    // Already stored, added from the Favorites menu while it plays.
    setPlaying(clip);
    m_form->AddToFavorites1->trigger();
    // Both commands share the duplicate rule, so a file stored through the popup is refused from
    // the menu and from the popup again.
    m_form->AddToFavorites2->trigger();
    QCOMPARE(m_dialogs->texts(), QStringList({"Favorite Already Exists.", "Favorite Already Exists."}));
    QCOMPARE(menuSources(), QStringList{clip});
}

// Adding needs a source and a shown page together, so either one missing disables it. Clearing
// depends on there being favourites, whatever is playing.
void TestFavorites::openingMenuEnablesEntries_data()
{
    QTest::addColumn<QString>("currentFLV");
    QTest::addColumn<bool>("pageShown");
    QTest::addColumn<int>("favorites");
    QTest::addColumn<bool>("addEnabled");
    QTest::addColumn<bool>("resetEnabled");
    QTest::newRow("nothing at all") << "" << false << 0 << false << false;
    QTest::newRow("chosen, page not shown") << "/v/a.flv" << false << 0 << false << false;
    QTest::newRow("page shown without source") << "" << true << 1 << false << true;
    QTest::newRow("playing, one favourite") << "/v/a.flv" << true << 1 << true << true;
    QTest::newRow("playing, several") << "http://h/a.flv" << true << 3 << true << true;
}

void TestFavorites::openingMenuEnablesEntries()
{
    QFETCH(QString, currentFLV);
    QFETCH(bool, pageShown);
    QFETCH(int, favorites);
    QFETCH(bool, addEnabled);
    QFETCH(bool, resetEnabled);
    // The favourites are added before the enabled states are changed, because trigger() does
    // nothing on a disabled action. The sources differ by number, so none is refused as a
    // duplicate.
    for (int i = 0; i < favorites; ++i) {
        setPlaying(QStringLiteral("/v/%1.flv").arg(i));
        m_form->AddToFavorites1->trigger();
    }
    // Start from the opposite state, so the menu opening must set both.
    m_form->AddToFavorites1->setEnabled(!addEnabled);
    m_form->ResetandClear1->setEnabled(!resetEnabled);
    m_form->CurrentFLV = currentFLV;
    m_form->showStatus(QString(), pageShown);
    openFavoritesMenu();
    QCOMPARE(m_form->AddToFavorites1->isEnabled(), addEnabled);
    QCOMPARE(m_form->ResetandClear1->isEnabled(), resetEnabled);
}

void TestFavorites::resetAndClearAnsweredYes()
{
    const QList<QAction*> fixed = m_form->Favorites->actions();
    for (const char* source : {"/v/a.flv", "/v/b.flv", "http://h/c.flv"}) {
        setPlaying(source);
        m_form->AddToFavorites1->trigger();
    }
    // No answer is set beforehand, and the recorded question is then taken as answered with yes.
    m_form->ResetandClear1->trigger();
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_dialogs->boxes().first().kind, Kind::Question);
    QCOMPARE(m_dialogs->boxes().first().text, QStringLiteral("Reset and Clear Favorites List?"));
    QVERIFY(!QFileInfo::exists(favoritesFile()));
    QCOMPARE(m_form->Favorites->actions(), fixed);
    QCOMPARE(menuSources(), QStringList());
    // Clearing concerns the list alone: the source being played stays set.
    QCOMPARE(m_form->CurrentFLV, QStringLiteral("http://h/c.flv"));
    openFavoritesMenu();
    QVERIFY(!m_form->ResetandClear1->isEnabled());

    // The list starts afresh.
    setPlaying("/v/a.flv");
    // This source was stored before the clearing, so a leftover in the file would show here as a
    // duplicate message.
    m_form->AddToFavorites1->trigger();
    QCOMPARE(menuSources(), QStringList{"/v/a.flv"});
    QCOMPARE(fileBytes(), QByteArray("/v/a.flv\r\n"));
}

void TestFavorites::resetAndClearAnsweredNo()
{
    setPlaying("/v/a.flv");
    m_form->AddToFavorites1->trigger();
    // The answer has to be queued before the trigger that asks the question.
    m_dialogs->answerNext(false);
    m_form->ResetandClear1->trigger();
    QCOMPARE(m_dialogs->texts(Kind::Question), QStringList{"Reset and Clear Favorites List?"});
    QCOMPARE(fileBytes(), QByteArray("/v/a.flv\r\n"));
    QCOMPARE(menuSources(), QStringList{"/v/a.flv"});
}

void TestFavorites::resetAndClearWhenDeleteFails()
{
    setPlaying("/v/a.flv");
    m_form->AddToFavorites1->trigger();
    // Deleting a file needs write permission on its folder, not on the file, so the folder is made
    // read-only. cleanup() opens it again.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0555), 0);
    {
        EffectivelyUnprivileged nobody;
        m_form->ResetandClear1->trigger();
    }
    // The reason is told, and the menu stays as the file that stays.
    QCOMPARE(m_dialogs->texts(Kind::Question), QStringList{"Reset and Clear Favorites List?"});
    QCOMPARE(m_dialogs->texts(Kind::Error),
             QStringList{QStringLiteral("Cannot delete file %1: Permission denied.").arg(favoritesFile())});
    QCOMPARE(menuSources(), QStringList{"/v/a.flv"});
    QCOMPARE(fileBytes(), QByteArray("/v/a.flv\r\n"));
}

void TestFavorites::ampersandCaptionShowsAndPlaysExactly()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Tom & Jerry"));
    // In the caption the file name becomes "&&clip&&&&.flv". Left undoubled, "&c" would be
    // underlined as a shortcut and the displayed name would lose characters.
    const QString source = m_dir->filePath("Tom & Jerry/&clip&&.flv");
    put(source, "");
    put(favoritesFile(), (source + "\r\n").toUtf8());
    // Reads Favorites.dat into the menu, so the file has to be in place before this call.
    m_form->FormCreate();
    QCOMPARE(menuSources(), QStringList{source});
    // No letter of the caption is taken as a shortcut.
    QCOMPARE(QKeySequence::mnemonic(m_form->favoriteList()->text(0)), QKeySequence());
    chooseEntry(0);
    QCOMPARE(m_form->CurrentFLV, source);
    // Playing a stored path also moves the folder pane to the folder of the file.
    QCOMPARE(m_form->DirectoryListBox1->directory(), m_dir->filePath("Tom & Jerry"));
    QCOMPARE(m_form->StatusBar1->panelText(1), source);
    QVERIFY(m_form->WebBrowser1->movie());
    QCOMPARE(m_form->WebBrowser1->movie()->source(), source);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFavorites::urlFavoritePlaysWithoutMovingPane()
{
    const QString source = "http://127.0.0.1:9/a&b.flv?x=1";
    put(favoritesFile(), (source + "\r\n").toUtf8());
    m_form->FormCreate();
    const QString folder = m_form->DirectoryListBox1->directory();
    chooseEntry(0);
    QVERIFY(m_dialogs->boxes().isEmpty());
    // A URL has no folder to show, so the pane must stay where it was while the URL is played as
    // stored.
    QCOMPARE(m_form->DirectoryListBox1->directory(), folder);
    QCOMPARE(m_form->StatusBar1->panelText(1), source);
    QCOMPARE(m_form->WebBrowser1->movie()->source(), source);
}

// The pane ends in the tidy form of the folder, "other", while the location played keeps the path
// as joined, "base/../other/a.flv".
void TestFavorites::relativeFavoriteIsFoundBelowThePanesFolder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("paneAfter");
    QTest::addColumn<QString>("played");
    QTest::newRow("name only") << "a.flv" << "base" << "base/a.flv";
    QTest::newRow("subfolder") << "clips/a.flv" << "base/clips" << "base/clips/a.flv";
    QTest::newRow("dot folder") << "./clips/a.flv" << "base/clips" << "base/./clips/a.flv";
    QTest::newRow("parent folder") << "../other/a.flv" << "other" << "base/../other/a.flv";
}

void TestFavorites::relativeFavoriteIsFoundBelowThePanesFolder()
{
    QFETCH(QString, source);
    QFETCH(QString, paneAfter);
    QFETCH(QString, played);
    // The folders must exist because the pane enters them. The clips themselves are not created,
    // as the test checks which location is used and not the picture.
    QVERIFY(QDir(m_dir->path()).mkpath("base/clips"));
    QVERIFY(QDir(m_dir->path()).mkpath("other"));
    put(favoritesFile(), (source + "\r\n").toUtf8());
    m_form->FormCreate();
    // Korvalo's own current folder is elsewhere: the pane's folder counts.
    QVERIFY(QDir::currentPath() != m_dir->filePath("base"));
    // Has to be set before the entry is chosen, since the relative source is looked up from the
    // folder the pane has at that moment.
    m_form->DirectoryListBox1->setDirectory(m_dir->filePath("base"));
    chooseEntry(0);
    QVERIFY(m_dialogs->boxes().isEmpty());
    QCOMPARE(m_form->DirectoryListBox1->directory(), m_dir->filePath(paneAfter));
    QCOMPARE(m_form->CurrentFLV, source);
    QCOMPARE(m_form->WebBrowser1->movie()->source(), source);
    // The location is worked out from the pane's folder before the choice moves it. Looked up
    // afterwards, "clips/a.flv" would give base/clips/clips/a.flv.
    QCOMPARE(m_form->WebBrowser1->movie()->location(), m_dir->filePath(played));
}

void TestFavorites::favoriteInGoneFolderIsNotPlayed()
{
    const QString source = m_dir->filePath("gone/a.flv");
    put(favoritesFile(), (source + "\r\n").toUtf8());
    m_form->FormCreate();
    const QString folder = m_form->DirectoryListBox1->directory();
    chooseEntry(0);
    QCOMPARE(m_dialogs->texts(Kind::Error).size(), 1);
    QVERIFY(m_dialogs->texts(Kind::Error).first().startsWith("Cannot open folder " + m_dir->filePath("gone")));
    // CurrentFLV already holds the chosen source although the play was given up. The empty panel
    // and the unchanged folder show that nothing further happened.
    QCOMPARE(m_form->CurrentFLV, source);
    QCOMPARE(m_form->StatusBar1->panelText(1), QString());
    QCOMPARE(m_form->DirectoryListBox1->directory(), folder);
}

void TestFavorites::loadingAtStartup_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("expected");
    const QByteArray longLine(100000, 'x');
    QTest::newRow("three lines") << QByteArray("/v/c.flv\r\n/v/a.flv\r\nhttp://h/b.flv\r\n")
                                 << QList<QByteArray>{"/v/c.flv", "/v/a.flv", "http://h/b.flv"};
    // CR LF counts as one line end, a lone CR or LF as one each. So "b\n\rc" has an empty line
    // between b and c, and the last CR ends another empty line.
    QTest::newRow("empty lines too") << QByteArray("a\r\n\r\nb\n\rc\r\r")
                                     << QList<QByteArray>{"a", "", "b", "", "c", ""};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
    // The length 9 is given because a plain literal would be cut at the NUL before reaching the
    // test. Loading stops there: "c" and the line after it are dropped.
    QTest::newRow("NUL ends the text") << QByteArray("a\r\nb\0c\r\nd", 9) << QList<QByteArray>{"a", "b"};
    QTest::newRow("bytes that are not UTF-8") << QByteArray("\x80\xff\xfe\x01\r\n\xc3(\r\n")
                                              << QList<QByteArray>{"\x80\xff\xfe\x01", "\xc3("};
    QTest::newRow("line of 100,000 characters") << longLine + "\r\nb" << QList<QByteArray>{longLine, "b"};
}

void TestFavorites::loadingAtStartup()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, expected);
    const QList<QAction*> fixed = m_form->Favorites->actions();
    put(favoritesFile(), bytes);
    m_form->FormCreate();
    QVERIFY(m_dialogs->boxes().isEmpty());
    QCOMPARE(m_form->Favorites->actions(), fixed);
    QList<QByteArray> loaded;
    // The sources are turned back into bytes for comparing, which shows that even invalid UTF-8
    // comes through loading without loss.
    for (const QString& source : menuSources())
        loaded.append(EncodeFileName(source));
    QCOMPARE(loaded, expected);
}

void TestFavorites::bytesThatAreNotUtf8SurviveAdding()
{
    const QByteArray stored("/v/\x80\xff clip\xfe.flv\r\n\xc3(\r\n");
    put(favoritesFile(), stored);
    setPlaying("/v/b.flv");
    m_form->AddToFavorites1->trigger();
    QVERIFY(m_dialogs->boxes().isEmpty());
    // The stored lines must come back byte for byte with the new one after them. Reading them as
    // text and writing them as UTF-8 would have altered the invalid bytes.
    QCOMPARE(fileBytes(), stored + "/v/b.flv\r\n");
}

// Leaves the menu open, so callers can still ask for geometry or click in it. The image is null if
// the menu was not exposed in time. A fixed pixel format makes plain comparison of colours
// reliable.
QImage TestFavorites::shownMenu()
{
    m_form->show();
    m_form->Favorites->popup(m_form->mapToGlobal(QPoint(0, 0)));
    if (!QTest::qWaitForWindowExposed(m_form->Favorites))
        return {};
    return m_form->Favorites->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

namespace {

// The rightmost column of a row whose pixels are not all the row's
// background (its left-most pixel), -1 when the row is plain. The menu's
// frame at the row's ends does not count.
int RightmostInk(const QImage& image, const QRect& row)
{
    // Taken 4 pixels in, past the frame, at half the row's height. No text may be drawn at that
    // point, or its colour would pass for the background.
    const QRgb background = image.pixel(row.left() + 4, row.center().y());
    // Scans from the right so that the first differing column is the answer. For a row from 0 to
    // 199 in an image 200 wide it goes from 195 down to 4. The row may be wider than the image,
    // hence the std::min, but must lie within its height.
    for (int x = std::min(row.right(), image.width() - 1) - 4; x >= row.left() + 4; --x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (image.pixel(x, y) != background)
                return x;
        }
    }
    return -1;
}

} // namespace

void TestFavorites::tabShowsWithinTheTextNotAsAColumn()
{
    // The long entry makes the menu wide; a shortcut column would draw the
    // part after the TAB at its right edge.
    put(favoritesFile(), "/v/a\tb.flv\r\n/v/" + QByteArray(70, 'x') + ".flv\r\n");
    m_form->FormCreate();
    QCOMPARE(menuSources(), QStringList({"/v/a\tb.flv", "/v/" + QString(70, 'x') + ".flv"}));
    const QImage menu = shownMenu();
    QVERIFY(!menu.isNull());
    MenuList* list = m_form->favoriteList();
    // The image is of the whole menu, so the rows are mapped from the list's coordinates to the
    // menu's before looking for ink.
    const QRect tabRow(list->mapTo(m_form->Favorites, list->entryRect(0).topLeft()), list->entryRect(0).size());
    const QRect longRow(list->mapTo(m_form->Favorites, list->entryRect(1).topLeft()), list->entryRect(1).size());
    const int tabEnd = RightmostInk(menu, tabRow);
    const int longEnd = RightmostInk(menu, longRow);
    // Makes sure the menu is really wide; otherwise a text at the right edge could still pass the
    // next check.
    QVERIFY2(longEnd > 400, qPrintable(QString::number(longEnd)));
    // The lower bound requires some text to be drawn, and also fails for the -1 of a plain row.
    // With the long entry ending at 600, the TAB entry must end before 200, which text in a
    // right-hand column would not.
    QVERIFY2(tabEnd > tabRow.left() + 30 && tabEnd < longEnd / 3,
             qPrintable(QStringLiteral("the TAB entry's text ends at x = %1 of %2").arg(tabEnd).arg(longEnd)));
}

void TestFavorites::separatorShownWithNoFavorites()
{
    m_form->FormCreate();
    QCOMPARE(menuSources(), QStringList());
    const QImage menu = shownMenu();
    QVERIFY(!menu.isNull());
    // Without favourites the separator N2 is the last thing in the menu, where it could easily be
    // given no height or be hidden.
    const QRect separator = m_form->Favorites->actionGeometry(m_form->N2);
    const QRect last = m_form->Favorites->actionGeometry(m_form->ResetandClear1);
    QVERIFY2(separator.height() > 0 && separator.top() >= last.bottom(),
             qPrintable(QStringLiteral("separator at %1+%2").arg(separator.top()).arg(separator.height())));
    QVERIFY(menu.height() > separator.bottom());
    // A line is drawn across it.
    QSet<QRgb> colours;
    // Walks down one pixel column: the background alone gives one colour, and a drawn line adds at
    // least a second.
    for (int y = separator.top(); y <= separator.bottom(); ++y)
        colours.insert(menu.pixel(separator.center().x(), y));
    QVERIFY2(colours.size() > 1, "the separator's row is blank");
}

void TestFavorites::menuShowsEveryChangeAtTheNextOpening_data()
{
    // Favourites stored at start-up; how one more is added after the menu
    // has been open once ("clear" first answers Reset and Clear with Yes).
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("shown");

    const QByteArray two = "/v/a.flv\r\n/v/b.flv\r\n";
    // At 67 characters this is much longer than the stored entries, so the menu must grow in width
    // as well as in height.
    const QString longer = "/v/" + QString(60, 'n') + ".flv";
    QTest::newRow("from the menu") << two << "menu" << QStringList{"/v/a.flv", "/v/b.flv", longer};
    // The last source of this row is replaced in the test by the path of a real file, since the
    // popup adds what the file list has selected.
    QTest::newRow("from the file list's popup") << two << "popup" << QStringList{"/v/a.flv", "/v/b.flv", longer};
    QTest::newRow("first one") << QByteArray() << "menu" << QStringList{longer};
    QTest::newRow("after Reset and Clear") << two << "clear" << QStringList{longer};
}

void TestFavorites::menuShowsEveryChangeAtTheNextOpening()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, how);
    QFETCH(QStringList, shown);
    if (!stored.isEmpty())
        put(favoritesFile(), stored);
    m_form->FormCreate();
    // Playing, so the menu's opening leaves "Add To Favorites" enabled.
    setPlaying(shown.last());
    // This first opening gives the menu a size for the old entries. The additions that follow must
    // not leave that size in use at the second opening.
    QVERIFY(!shownMenu().isNull());
    m_form->Favorites->hide();

    if (how == "clear")
        m_form->ResetandClear1->trigger();
    if (how == "popup") {
        // The folder is removed at the end of this branch, before the menu is opened again. The
        // entry must show all the same, as the menu holds the text of the path.
        QTemporaryDir folder;
        QVERIFY(QFile(folder.filePath(QString(60, 'n') + ".flv")).open(QIODevice::WriteOnly));
        m_form->DirectoryListBox1->setDirectory(folder.path());
        // The file list may fill later than the call that changes the folder, so the test waits
        // for the entry before selecting it.
        QTRY_COMPARE(m_form->FileListBox1->count(), 1);
        m_form->FileListBox1->setItemIndex(0);
        m_form->AddToFavorites2->trigger();
        shown.last() = m_form->FileListBox1->selectedFilePath();
    } else {
        m_form->AddToFavorites1->trigger();
    }
    QCOMPARE(menuSources(), shown);

    // Every favourite shows in full below the fixed entries, with nothing to
    // scroll, as the menu's own entries would.
    const QImage menu = shownMenu();
    QVERIFY(!menu.isNull());
    MenuList* list = m_form->favoriteList();
    const int rowHeight = m_form->Favorites->actionGeometry(m_form->ResetandClear1).height();
    // Each favourite takes the height of an ordinary menu entry: three of them at 22 pixels would
    // need a list 66 pixels high.
    QCOMPARE(list->height(), int(shown.size()) * rowHeight);
    QVERIFY(!list->verticalScrollBar()->isVisible());
    QVERIFY(m_form->Favorites->rect().contains(QRect(list->mapTo(m_form->Favorites, QPoint(0, 0)), list->size())));
    // The longest caption is drawn to its end, not cut short.
    const int row = int(shown.size()) - 1;
    const QRect last(list->mapTo(m_form->Favorites, list->entryRect(row).topLeft()), list->entryRect(row).size());
    // Measured with the menu's own font, so the expectation follows the platform's font and size.
    const int needed = QFontMetrics(m_form->Favorites->font()).horizontalAdvance(shown.last());
    const int inkEnd = RightmostInk(menu, last);
    // The last letter's ink may end a little before its advance width, so nine tenths will do: a
    // caption needing 400 pixels must reach at least 360 into its row. A caption cut to the old
    // width would fall short.
    QVERIFY2(inkEnd - last.left() >= needed * 9 / 10,
             qPrintable(QStringLiteral("the caption ends %1 px into its row; it needs %2").arg(inkEnd - last.left()).arg(needed)));
}

QTEST_MAIN(TestFavorites)
#include "tst_favorites.moc"
