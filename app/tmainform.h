#pragma once

#include "app/onfirstuse.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QUrl>

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QMenu;
class QMenuBar;
class QSplitter;
class StatusBar;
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

    // Start-up and shut-down.
    // commandLineFile: the first command-line argument, played when it names a file.
    void FormCreate(const QString& commandLineFile = QString());
    void FormClose();
    void ExitClick();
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

    // The application-wide key hook: a key release closes the full-screen window.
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
    void FavoriteClick(QAction* entry);

    // URL history: File > "Open FLV URL..." and Options > "Clear URL History".
    void OpenURLClick();
    void ClearURLHistory1Click();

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
    void CentreOnScreen();
    void LoadFavoriteEntries();
    void AddFavoriteEntry(const QString& source);
    void AddFavorite(const QString& source);
    QList<QAction*> FavoriteEntries() const;
    void RestoreRecentFolder();

    // The path last chosen in OpenDialog1, offered again the next time.
    QString m_lastOpenedFLV;
    bool m_terminateRequested = false;
    bool m_hookInstalled = false;
};
