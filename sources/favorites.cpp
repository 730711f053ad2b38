#include "app/tmainform.h"

#include "app/shared/textlistfile.h"
#include "platform/desktop/dialogs.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/base/fileexists.h"
#include "platform/widgets/filelistbox.h"
#include "platform/desktop/handlerguard.h"
#include "platform/widgets/menulist.h"
#include "platform/base/apperror.h"
#include "platform/base/isurl.h"
#include "platform/base/pathparts.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QWidgetAction>

#include <cerrno>
#include <cstring>
#include <unistd.h>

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

void TMainForm::buildFavoriteList()
{
    m_favoriteList = new MenuList(Favorites);
    m_favoriteList->setObjectName(QStringLiteral("FavoriteList"));
    m_favoriteList->setAccessibleName(QStringLiteral("Favorites"));
    m_favoriteListEntry = new QWidgetAction(this);
    m_favoriteListEntry->setDefaultWidget(m_favoriteList);
    m_favoriteListEntry->setVisible(false);
    Favorites->addAction(m_favoriteListEntry);
    connect(m_favoriteList, &MenuList::entryChosen, this, [this](int entry) { RunHandler([&] { FavoriteClick(entry); }); });
}

void TMainForm::showFavoriteEntries(const QStringList& sources)
{
    m_favoriteSources = sources;
    QStringList captions;
    captions.reserve(sources.size());
    for (const QString& source : sources)
        captions.append(FavoriteCaption(source));
    m_favoriteList->setTexts(captions);
    m_favoriteListEntry->setVisible(!sources.isEmpty());
}

void TMainForm::addFavoriteEntry(const QString& source)
{
    m_favoriteSources.append(source);
    m_favoriteList->appendText(FavoriteCaption(source));
    m_favoriteListEntry->setVisible(true);
}

void TMainForm::loadFavoriteEntries()
{
    const QString file = FavoritesFile(this);
    if (!IsExistingFile(file))
        return;
    showFavoriteEntries(ReadTextList(file));
}

void TMainForm::addFavorite(const QString& source)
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
    addFavoriteEntry(source);
}

void TMainForm::FavoritesClick()
{
    ResetandClear1->setEnabled(!m_favoriteSources.isEmpty());
    AddToFavorites1->setEnabled(somethingPlaying());
}

void TMainForm::AddToFavorites1Click()
{
    addFavorite(CurrentFLV);
}

void TMainForm::AddToFavorites2Click()
{
    addFavorite(FileListBox1->selectedFilePath());
}

void TMainForm::ResetandClear1Click()
{
    if (!AskQuestion(QStringLiteral("Reset and Clear Favorites List?")))
        return;
    const QString file = FavoritesFile(this);
    // Emptying the menu over a file that stays would bring the entries back
    // at the next start: the menu keeps following the file.
    if (IsExistingFile(file) && ::unlink(QFile::encodeName(file).constData()) != 0)
        throw AppError(QStringLiteral("Cannot delete file %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    showFavoriteEntries({});
}

void TMainForm::FavoriteClick(int entry)
{
    // A relative favourite is found below the pane's folder as it is now, the
    // same way the pane moves for it.
    chooseSource(m_favoriteSources.value(entry));
    // An address has no folder to show: it plays with the pane left where it is.
    if (!IsUrl(CurrentFLV))
        DirectoryListBox1->setDirectory(FolderPart(CurrentFLV));
    PlayFLV();
}

void TMainForm::setupFavoritesConnections()
{
    connect(Favorites, &QMenu::aboutToShow, this, Guarded(this, &TMainForm::FavoritesClick));
    connect(AddToFavorites1, &QAction::triggered, this, Guarded(this, &TMainForm::AddToFavorites1Click));
    connect(AddToFavorites2, &QAction::triggered, this, Guarded(this, &TMainForm::AddToFavorites2Click));
    connect(ResetandClear1, &QAction::triggered, this, Guarded(this, &TMainForm::ResetandClear1Click));
}
