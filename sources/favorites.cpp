#include "app/tmainform.h"

#include "app/textlistfile.h"
#include "platform/directorylistbox.h"
#include "platform/handlerguard.h"
#include "platform/pathparts.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

QString FavoritesFile(const TMainForm* form)
{
    return form->AppPath + QStringLiteral("Favorites.dat");
}

} // namespace

void TMainForm::AddFavoriteEntry(const QString& source)
{
    // The source is kept apart from the caption, where "&" would mark a
    // shortcut letter.
    auto* entry = new QAction(QString(source).replace(QLatin1Char('&'), QLatin1String("&&")), this);
    entry->setData(source);
    connect(entry, &QAction::triggered, this, [this, entry] { RunHandler([&] { FavoriteClick(entry); }); });
    Favorites->addAction(entry);
}

void TMainForm::LoadFavoriteEntries()
{
    const QString file = FavoritesFile(this);
    if (!QFileInfo(file).isFile())
        return;
    for (const QString& source : ReadTextList(file))
        AddFavoriteEntry(source);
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
}
