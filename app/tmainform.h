#pragma once

#include "app/shared/onfirstuse.h"
#include "app/shared/programstate.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class KeptVolume;
class MenuList;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QMenu;
class QMenuBar;
class QSplitter;
class QTimer;
class QWidgetAction;
class SoundLevel;
class StatusBar;
class TAboutForm;
class TCaptureForm;
class TFullScreenForm;
class TURLForm;
class WebBrowser;

// The main window: player area on the left, folder pane on the right, status
// bar below. Its handlers are defined beside the behaviour they belong to;
// each group below names its file.
class TMainForm : public QMainWindow {
    Q_OBJECT

    // First, as CurrentFLV and AppPath name parts of it.
    ProgramState m_state;

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Components other classes and the tests reach, in their declaration
    // order; the rest are private below. Places are in the 692 x 432 client
    // area below the menu bar.
    StatusBar* StatusBar1;
    QWidget* Panel1; // folder pane, right of the player area
    DirectoryListBox* DirectoryListBox1;
    QSplitter* Splitter1; // between the folder list and the file list
    FileListBox* FileListBox1;
    QMenuBar* MainMenu1;
    QMenu* View1;
    QMenu* File1;
    // Made when File > "Open FLV File..." is first chosen.
    OnFirstUse<QFileDialog> OpenDialog1;
    QAction* OpenFLV;
    QAction* Exit;
    QAction* About1;
    QMenu* Favorites;
    QAction* AddToFavorites1; // in the Favorites menu
    QAction* N2; // the separator the favourite entries follow
    QAction* FullScreen1;
    QAction* OpenURL;
    QAction* ResetandClear1;
    QAction* KorvaloHomepage1;
    QAction* ClearURLHistory1;
    QAction* AlwaysPlayFullScreen;
    QWidget* CapturePanel; // the player area, what "ScreenShot" takes
    WebBrowser* WebBrowser1; // the page host filling CapturePanel
    QAction* ScreenShot1;
    QMenu* PopupMenu1; // the file list's context menu
    QAction* AddToFavorites2; // in the file list's context menu
    QAction* RefreshList1;

    // The source chosen last and the program's folder, as the other windows
    // read them in state().
    QString& CurrentFLV;
    QString& AppPath;
    // The player area may only go where the program has just sent it: set
    // right before the program's own Navigate, cleared by the next completed
    // document.
    bool MainNavigateAllowed = false;

    // What the other windows read of this one.
    const ProgramState& state() const { return m_state; }

    // main window -> its dialogs: each dialog made for this window is handed
    // over here once made; the one handed over last is the one used.
    void attach(TURLForm& form);
    void attach(TAboutForm& form);
    void attach(TFullScreenForm& form);
    void attach(TCaptureForm& form);

    // Chooses what plays next: CurrentFLV := source. A relative source is
    // found below `folder`, by default the folder pane's folder as it is now,
    // before any move the choice makes (app/tmainform.cpp).
    void chooseSource(const QString& source);
    void chooseSource(const QString& source, const QString& folder);
    // Where a relative CurrentFLV is found; empty for the process's current folder.
    const QString& sourceFolder() const { return m_state.sourceFolder; }
    // Something is playing: a source is chosen and the player page shows.
    bool somethingPlaying() const;

    // Start-up and shut-down (app/mainformlifecycle.cpp).
    // commandLineFile: the first command-line argument, played when it names a file.
    void FormCreate(const QString& commandLineFile = QString());
    void ExitClick();
    // The session is ending or a termination signal came: the open windows
    // close and the main window closes as File > Exit closes it. Nothing
    // happens once it has closed.
    void closeOnSessionEnd();
    // Start-up's last source: a file named on the command line plays.
    void playCommandLineFile(const QString& argument);
    // True once start-up found the screen too small: the program ends at once.
    bool terminateRequested() const { return m_terminateRequested; }

    // Playback in the main window (playback/mainplayback.cpp). PlayFLV
    // returns once the movie's page is shown, after a pause in which the
    // window goes on; a play chosen during it plays in its place.
    void PlayFLV();
    void ResetPlayer();
    // The status bar and state().playing as one: `status` ("Now Playing..",
    // "Loading..", "Ready.."), with CurrentFLV beside it while playing.
    void showStatus(const QString& status, bool playing);

    // The application-wide key hook: a key pressed and released while the
    // full-screen window shows closes it (playback/appmessage.cpp).
    void AppMessage(QObject* receiver, QEvent* event, bool& Handled);

    // The favourite entries' sources, in the menu's order, and the part of
    // the Favorites menu that shows them, below N2 (sources/favorites.cpp).
    const QStringList& favoriteSources() const { return m_favoriteSources; }
    MenuList* favoriteList() const { return m_favoriteList; }

    // The volume every movie starts with, kept in Volume.dat.
    SoundLevel* soundLevel() const { return m_state.soundLevel; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Components no other class needs, in their declaration order.
    QWidget* Panel2; // top of the folder pane, holds the drive box
    DriveComboBox* DriveComboBox1;
    QWidget* Panel3; // top margin
    QWidget* Panel4; // bottom margin, above the status bar
    QWidget* Panel5; // left margin
    QWidget* Panel6; // gap between the player area and the folder pane
    QMenu* Help1;
    QWidget* Panel7; // right margin
    QAction* N1; // File: before Exit
    QAction* N3; // Help: between About and the homepage
    QMenu* Options1;
    QAction* N4; // Options: between the history and the full-screen mark
    QAction* N5; // file list menu: between Refresh List and Add To Favorites

    // Shut-down (app/mainformlifecycle.cpp).
    void FormClose();

    // Playback's page host (playback/mainplayback.cpp).
    void WebBrowser1BeforeNavigate2(const QString& url, bool& cancel);
    void WebBrowser1DocumentComplete(const QString& url);

    // Full screen: View > "Full Screen (slower)" and its menu's opening
    // (playback/fullscreencommands.cpp).
    void View1Click();
    void FullScreen1Click();

    // The folder pane and File > "Open FLV File..." (sources/folderpane.cpp),
    // files dropped on the window (sources/droppedfiles.cpp).
    void FileListBox1Click();
    void FileListBox1MouseDown(Qt::MouseButton Button, const QPoint& pos);
    void DirectoryListBox1Click();
    void DirectoryListBox1Change();
    void RefreshList1Click();
    void PopupMenu1Popup();
    void OpenFLVClick();
    void WMDropFiles(const QList<QUrl>& urls);

    // Favourites: the Favorites menu, the file list popup's "Add To Favorites"
    // and the entries that play a stored source (sources/favorites.cpp).
    void FavoritesClick();
    void AddToFavorites1Click();
    void AddToFavorites2Click();
    void ResetandClear1Click();
    // A favourite entry chosen: the favourites' order, first 0.
    void FavoriteClick(int entry);

    // URL history: File > "Open FLV URL..." and Options > "Clear URL History"
    // (sources/urlhistory.cpp).
    void OpenURLClick();
    void ClearURLHistory1Click();

    // "ScreenShot": the player area into the capture window (capture/screenshot.cpp).
    void ScreenShot1Click();
    // Help: "About" and "Korvalo Homepage" (app/helpcommands.cpp).
    void About1Click();
    void KorvaloHomepage1Click();

    // Building the window (app/tmainform.cpp, app/mainformmenus.cpp).
    void buildLayout();
    void buildMenus();
    void setupConnections();
    // Each subsystem wires its own handlers, in the files named above.
    void setupFolderPaneConnections();
    void setupFavoritesConnections();
    void setupUrlConnections();
    void setupFullScreenConnections();
    void setupCaptureConnections();
    void setupHelpConnections();
    void centreOnScreen();
    // Favourites (sources/favorites.cpp).
    void loadFavoriteEntries();
    void addFavoriteEntry(const QString& source);
    void addFavorite(const QString& source);
    void buildFavoriteList();
    void showFavoriteEntries(const QStringList& sources);
    // Start-up (app/mainformlifecycle.cpp).
    void restoreRecentFolder();
    void removeListLeftovers();

    // The path last chosen in OpenDialog1, offered again the next time.
    QString m_lastOpenedFLV;
    // The pause PlayFLV waits out while the window goes on; null outside it.
    // A play chosen meanwhile takes the waiting one's place and starts the
    // pause again; ResetPlayer or closing the window calls the waiting one off.
    QTimer* m_playPause = nullptr;
    bool m_playCalledOff = false;
    bool m_closed = false;
    // False when the play waiting was called off.
    bool waitOutPlayPause();
    bool m_terminateRequested = false;
    bool m_hookInstalled = false;
    // The favourites shown in one list, not one menu action each: a menu
    // takes its actions one at a time at a cost growing with their number.
    QStringList m_favoriteSources;
    MenuList* m_favoriteList = nullptr;
    KeptVolume* m_keptVolume = nullptr;
    QWidgetAction* m_favoriteListEntry = nullptr;
    // Null until made, and again once deleted.
    QPointer<TURLForm> m_urlForm;
    QPointer<TAboutForm> m_aboutForm;
    QPointer<TFullScreenForm> m_fullScreenForm;
    QPointer<TCaptureForm> m_captureForm;
};
