/*
 * Builds the main window's menu bar and the file list's popup menu, then connects commands and
 * browser signals to their handlers. buildMenus() fills the action members that the connection
 * steps use, so it must run before setupConnections(), and WebBrowser1 must exist by then too. The
 * window owns the menu bar and the popup, which own their entries, so nothing here is deleted by
 * hand.
 */
#include "app/tmainform.h"

#include "platform/desktop/handlerguard.h"
#include "platform/pagehost/webbrowser.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

namespace {

// The object name repeats the member's name, so an entry can be found by name through Qt's object
// tree, whatever its caption says.
QAction* AddEntry(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

QAction* AddSeparator(QMenu* menu, const char* name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QLatin1String(name));
    return separator;
}

QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

} // namespace

// Entries appear in the order they are added, so moving a line here moves the entry on screen.
void TMainForm::buildMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    File1 = AddMenu(MainMenu1, "File1", QStringLiteral("File"));
    OpenFLV = AddEntry(File1, "OpenFLV", QStringLiteral("Open FLV File..."));
    OpenURL = AddEntry(File1, "OpenURL", QStringLiteral("Open FLV URL..."));
    N1 = AddSeparator(File1, "N1");
    // The key is part of the caption, set off by spaces; no shortcut is assigned to the action
    // here.
    Exit = AddEntry(File1, "Exit", QStringLiteral("Exit   Alt+F4"));

    Favorites = AddMenu(MainMenu1, "Favorites", QStringLiteral("Favorites"));
    AddToFavorites1 = AddEntry(Favorites, "AddToFavorites1", QStringLiteral("Add To Favorites"));
    ResetandClear1 = AddEntry(Favorites, "ResetandClear1", QStringLiteral("Reset and Clear"));
    N2 = AddSeparator(Favorites, "N2");
    // The separator shows also with no favourite below it.
    Favorites->setSeparatorsCollapsible(false);
    // Called once the fixed entries and N2 exist, since the favourites belong below that
    // separator.
    buildFavoriteList();

    // A command of the menu bar itself: choosing it opens no drop-down.
    ScreenShot1 = MainMenu1->addAction(QStringLiteral("ScreenShot"));
    ScreenShot1->setObjectName(QStringLiteral("ScreenShot1"));

    Options1 = AddMenu(MainMenu1, "Options1", QStringLiteral("Options"));
    ClearURLHistory1 = AddEntry(Options1, "ClearURLHistory1", QStringLiteral("Clear URL History"));
    N4 = AddSeparator(Options1, "N4");
    AlwaysPlayFullScreen = AddEntry(Options1, "AlwaysPlayFullScreen", QStringLiteral("Always Play FullScreen"));
    // Checkable, so choosing the entry flips its tick and the action itself holds the setting.
    AlwaysPlayFullScreen->setCheckable(true);

    View1 = AddMenu(MainMenu1, "View1", QStringLiteral("View"));
    FullScreen1 = AddEntry(View1, "FullScreen1", QStringLiteral("Full Screen (slower)"));

    Help1 = AddMenu(MainMenu1, "Help1", QStringLiteral("Help"));
    About1 = AddEntry(Help1, "About1", QStringLiteral("About"));
    N3 = AddSeparator(Help1, "N3");
    KorvaloHomepage1 = AddEntry(Help1, "KorvaloHomepage1", QStringLiteral("Korvalo Homepage"));

    // Belongs to the window but not to the menu bar, so it appears only where code pops it up. Its
    // RefreshList1 action also works unopened: playing a command-line file triggers it directly.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    RefreshList1 = AddEntry(PopupMenu1, "RefreshList1", QStringLiteral("Refresh List"));
    N5 = AddSeparator(PopupMenu1, "N5");
    AddToFavorites2 = AddEntry(PopupMenu1, "AddToFavorites2", QStringLiteral("Add To Favorites"));

    // The window is exactly as large as menu bar plus client area, and fixed.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TMainForm::setupConnections()
{
    // Guarded wraps the handlers run from the event loop. The navigation handler below is
    // connected bare, because its answer has to be back before Navigate goes on.
    connect(Exit, &QAction::triggered, this, Guarded(this, &TMainForm::ExitClick));
    // Direct: the handler answers through its bool&, inside Navigate.
    connect(WebBrowser1, &WebBrowser::OnBeforeNavigate2, this, &TMainForm::WebBrowser1BeforeNavigate2,
            Qt::DirectConnection);
    connect(WebBrowser1, &WebBrowser::OnDocumentComplete, this, Guarded(this, &TMainForm::WebBrowser1DocumentComplete));
    // Each part of the window connects its own actions in a method of its own; a new command
    // belongs in the one for its part.
    setupFolderPaneConnections();
    setupFavoritesConnections();
    setupUrlConnections();
    setupFullScreenConnections();
    setupCaptureConnections();
    setupHelpConnections();
}
