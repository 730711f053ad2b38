#include "app/tmainform.h"

#include "app/textlistfile.h"
#include "platform/dialogs.h"
#include "platform/directorylistbox.h"
#include "platform/fileexists.h"
#include "platform/filelistbox.h"
#include "platform/handlerguard.h"
#include "platform/pathparts.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace {

QString FavoritesFile(const TMainForm* form)
{
    return form->AppPath + QStringLiteral("Favorites.dat");
}

QString FavoriteCaption(const QString& source)
{
    // The caption shows the text as stored: "&" would mark a shortcut letter,
    // and a TAB would start a right-aligned shortcut column; it shows as blank
    // space instead, as in any other text.
    QString caption = source;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    caption.replace(QLatin1Char('\t'), QLatin1String("    "));
    return caption;
}

} // namespace

void TMainForm::AddFavoriteEntry(const QString& source)
{
    // The source is kept apart from the caption, which may differ from it.
    auto* entry = new QAction(FavoriteCaption(source), this);
    entry->setData(source);
    connect(entry, &QAction::triggered, this, [this, entry] { RunHandler([&] { FavoriteClick(entry); }); });
    Favorites->addAction(entry);
}

QList<QAction*> TMainForm::FavoriteEntries() const
{
    const QList<QAction*> entries = Favorites->actions();
    return entries.mid(entries.indexOf(N2) + 1);
}

void TMainForm::LoadFavoriteEntries()
{
    const QString file = FavoritesFile(this);
    if (!IsExistingFile(file))
        return;
    for (const QString& source : ReadTextList(file))
        AddFavoriteEntry(source);
}

void TMainForm::AddFavorite(const QString& source)
{
    const QString file = FavoritesFile(this);
    QStringList stored;
    if (IsExistingFile(file))
        stored = ReadTextList(file);
    if (stored.contains(source, Qt::CaseSensitive)) {
        ShowMessage(QStringLiteral("Favorite Already Exists."));
        return;
    }
    stored.append(source);
    // The entry still goes into the menu, for this run only.
    if (!TryWriteTextList(file, stored))
        ShowMessage(QStringLiteral("Unable To Save Favorite"));
    AddFavoriteEntry(source);
}

void TMainForm::FavoritesClick()
{
    ResetandClear1->setEnabled(!FavoriteEntries().isEmpty());
    AddToFavorites1->setEnabled(SomethingPlaying());
}

void TMainForm::AddToFavorites1Click()
{
    AddFavorite(CurrentFLV);
}

void TMainForm::AddToFavorites2Click()
{
    AddFavorite(FileListBox1->selectedFilePath());
}

void TMainForm::ResetandClear1Click()
{
    if (!AskQuestion(QStringLiteral("Reset and Clear Favorites List?")))
        return;
    const QString file = FavoritesFile(this);
    // A file that cannot be deleted brings its entries back at the next start.
    if (IsExistingFile(file))
        QFile::remove(file);
    // Taken out, not destroyed: the entries stay owned by the main window.
    for (QAction* entry : FavoriteEntries())
        Favorites->removeAction(entry);
}

void TMainForm::FavoriteClick(QAction* entry)
{
    CurrentFLV = entry->data().toString();
    // An address has no folder to show: it plays with the pane left where it is.
    if (!IsUrl(CurrentFLV))
        DirectoryListBox1->setDirectory(FolderPart(CurrentFLV));
    PlayFLV();
}

void TMainForm::SetupFavoritesConnections()
{
    connect(Favorites, &QMenu::aboutToShow, this, Guarded(this, &TMainForm::FavoritesClick));
    connect(AddToFavorites1, &QAction::triggered, this, Guarded(this, &TMainForm::AddToFavorites1Click));
    connect(AddToFavorites2, &QAction::triggered, this, Guarded(this, &TMainForm::AddToFavorites2Click));
    connect(ResetandClear1, &QAction::triggered, this, Guarded(this, &TMainForm::ResetandClear1Click));
}
