#pragma once

#include "app/onfirstuse.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class MenuList;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QMenu;
class QMenuBar;
class QSplitter;
class QWidgetAction;
class StatusBar;
class TAboutForm;
class TCaptureForm;
class TFullScreenForm;
class TURLForm;
class WebBrowser;

// The main window: player area on the left, folder pane on the right, status
// bar below. Its handlers are defined beside the behaviour they belong to
// (app/, playback/, sources/, capture/).
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Components, in their declaration order.
    StatusBar* StatusBar1;
    QWidget* Panel1;
    QWidget* Panel2;
    DriveComboBox* DriveComboBox1;
    DirectoryListBox* DirectoryListBox1;
    QSplitter* Splitter1;
    FileListBox* FileListBox1;
    QWidget* Panel3;
    QWidget* Panel4;
    QWidget* Panel5;
    QWidget* Panel6;
    QMenuBar* MainMenu1;
    QMenu* View1;
    QMenu* File1;
    QMenu* Help1;
    QWidget* Panel7;
    // Made when File > "Open FLV File..." is first chosen.
    OnFirstUse<QFileDialog> OpenDialog1;
    QAction* OpenFLV;
    QAction* Exit;
    QAction* N1;
    QAction* About1;
    QMenu* Favorites;
    QAction* AddToFavorites1;
    QAction* N2;
    QAction* FullScreen1;
    QAction* OpenURL;
    QAction* ResetandClear1;
    QAction* KorvaloHomepage1;
    QAction* N3;
    QMenu* Options1;
    QAction* ClearURLHistory1;
    QAction* N4;
    QAction* AlwaysPlayFullScreen;
    QWidget* CapturePanel;
    WebBrowser* WebBrowser1;
    QAction* ScreenShot1;
    QMenu* PopupMenu1;
    QAction* AddToFavorites2;
    QAction* N5;
    QAction* RefreshList1;

    QString CurrentFLV;
    QString AppPath;
    // The player area may only go where the program has just sent it: set
    // right before the program's own Navigate, cleared by the next completed
    // document.
    bool MainNavigateAllowed = false;

    // main window -> its dialogs: each dialog made for this window hands
    // itself over here as it is made; the one made last is the one used.
    void attach(TURLForm& form);
    void attach(TAboutForm& form);
    void attach(TFullScreenForm& form);
    void attach(TCaptureForm& form);

    // Chooses what plays next: CurrentFLV := source. A relative source is
    // found below `folder`, by default the folder pane's folder as it is now,
    // before any move the choice makes.
    void ChooseSource(const QString& source);
    void ChooseSource(const QString& source, const QString& folder);
    // Where a relative CurrentFLV is found; empty for the process's current folder.
    const QString& SourceFolder() const { return m_sourceFolder; }

    // Start-up and shut-down.
    // commandLineFile: the first command-line argument, played when it names a file.
    void FormCreate(const QString& commandLineFile = QString());
    void FormClose();
    void ExitClick();
    // The session is ending or a termination signal came: the open windows
    // close and the main window closes as File > Exit closes it. Nothing
    // happens once it has closed.
    void CloseOnSessionEnd();
    // Start-up's last source: a file named on the command line plays.
    void PlayCommandLineFile(const QString& argument);
    // True once start-up found the screen too small: the program ends at once.
    bool terminateRequested() const { return m_terminateRequested; }

    // Playback in the main window.
    void PlayFLV();
    void ResetPlayer();
    void WebBrowser1BeforeNavigate2(const QString& url, bool& cancel);
    void WebBrowser1DocumentComplete(const QString& url);

    // Full screen: View > "Full Screen (slower)" and its menu's opening.
    void View1Click();
    void FullScreen1Click();

    // The application-wide key hook: a key pressed and released while the
    // full-screen window shows closes it.
    void AppMessage(QObject* receiver, QEvent* event, bool& Handled);

    // The folder pane, File > "Open FLV File..." and files dropped on the window.
    void FileListBox1Click();
    void FileListBox1MouseDown(Qt::MouseButton Button, const QPoint& pos);
    void DirectoryListBox1Click();
    void DirectoryListBox1Change();
    void RefreshList1Click();
    void PopupMenu1Popup();
    void OpenFLVClick();
    void WMDropFiles(const QList<QUrl>& urls);

    // Favourites: the Favorites menu, the file list popup's "Add To Favorites"
    // and the entries that play a stored source.
    void FavoritesClick();
    void AddToFavorites1Click();
    void AddToFavorites2Click();
    void ResetandClear1Click();
    // A favourite entry chosen: the favourites' order, first 0.
    void FavoriteClick(int entry);
    // The favourite entries' sources, in the menu's order, and the part of
    // the Favorites menu that shows them, below N2.
    const QStringList& FavoriteSources() const { return m_favoriteSources; }
    MenuList* FavoriteList() const { return m_favoriteList; }

    // URL history: File > "Open FLV URL..." and Options > "Clear URL History".
    void OpenURLClick();
    void ClearURLHistory1Click();

    // "ScreenShot": the player area into the capture window.
    void ScreenShot1Click();
    // Help: "About" and "Korvalo Homepage".
    void About1Click();
    void KorvaloHomepage1Click();

    // Something is playing: a source is chosen and the player page shows.
    bool SomethingPlaying() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildMenus();
    void SetupConnections();
    // Each subsystem wires its own handlers (sources/).
    void SetupFolderPaneConnections();
    void SetupFavoritesConnections();
    void SetupUrlConnections();
    void SetupFullScreenConnections();
    void SetupCaptureConnections();
    void SetupHelpConnections();
    void CentreOnScreen();
    void LoadFavoriteEntries();
    void AddFavoriteEntry(const QString& source);
    void AddFavorite(const QString& source);
    void BuildFavoriteList();
    void ShowFavoriteEntries(const QStringList& sources);
    void RestoreRecentFolder();
    void RemoveListLeftovers();

    // The path last chosen in OpenDialog1, offered again the next time.
    QString m_lastOpenedFLV;
    QString m_sourceFolder;
    bool m_terminateRequested = false;
    bool m_hookInstalled = false;
    // The favourites shown in one list, not one menu action each: a menu
    // takes its actions one at a time at a cost growing with their number.
    QStringList m_favoriteSources;
    MenuList* m_favoriteList = nullptr;
    QWidgetAction* m_favoriteListEntry = nullptr;
    // Null until made, and again once deleted.
    QPointer<TURLForm> m_urlForm;
    QPointer<TAboutForm> m_aboutForm;
    QPointer<TFullScreenForm> m_fullScreenForm;
    QPointer<TCaptureForm> m_captureForm;
};
