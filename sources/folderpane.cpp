#include "app/tmainform.h"

#include "platform/widgets/directorylistbox.h"
#include "platform/widgets/filelistbox.h"
#include "platform/desktop/handlerguard.h"
#include "platform/base/pathparts.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

void TMainForm::setupFolderPaneConnections()
{
    // The other windows read the pane's folder in the state.
    m_state.paneFolder = DirectoryListBox1->directory();
    connect(DirectoryListBox1, &DirectoryListBox::directoryChanged, this,
            [this] { m_state.paneFolder = DirectoryListBox1->directory(); });
    connect(FileListBox1, &FileListBox::entryClicked, this, Guarded(this, &TMainForm::FileListBox1Click));
    connect(FileListBox1, &FileListBox::mousePressed, this, Guarded(this, &TMainForm::FileListBox1MouseDown));
    // From the keyboard the popup opens for the selected entry, as it is.
    connect(FileListBox1, &FileListBox::menuKeyPressed, this,
            [this](const QPoint& pos) { PopupMenu1->popup(FileListBox1->mapToGlobal(pos)); });
    connect(DirectoryListBox1, &DirectoryListBox::entryClicked, this, Guarded(this, &TMainForm::DirectoryListBox1Click));
    connect(DirectoryListBox1, &DirectoryListBox::directoryChanged, this,
            Guarded(this, &TMainForm::DirectoryListBox1Change));
    connect(RefreshList1, &QAction::triggered, this, Guarded(this, &TMainForm::RefreshList1Click));
    connect(PopupMenu1, &QMenu::aboutToShow, this, Guarded(this, &TMainForm::PopupMenu1Popup));
    connect(OpenFLV, &QAction::triggered, this, Guarded(this, &TMainForm::OpenFLVClick));
}

void TMainForm::FileListBox1Click()
{
    CurrentFLV = FileListBox1->selectedFilePath();
    PlayFLV();
}

void TMainForm::FileListBox1MouseDown(Qt::MouseButton Button, const QPoint& pos)
{
    if (Button != Qt::RightButton)
        return;
    // Below the last entry there is none: the selection is cleared.
    FileListBox1->setItemIndex(FileListBox1->itemAtPos(pos));
    // On this desktop a context menu opens on the press; popup() runs
    // PopupMenu1Popup before the menu shows, so it sees the new selection.
    PopupMenu1->popup(FileListBox1->mapToGlobal(pos));
}

void TMainForm::DirectoryListBox1Click()
{
    DirectoryListBox1->openCurrent();
}

void TMainForm::DirectoryListBox1Change()
{
    if (somethingPlaying())
        RefreshList1->trigger();
}

void TMainForm::RefreshList1Click()
{
    FileListBox1->reread();
    if (!somethingPlaying())
        return;
    // Only the name counts, so the same name in another folder is selected
    // too; a big folder still being read selects it when its names land.
    FileListBox1->selectName(FileNamePart(CurrentFLV));
}

void TMainForm::PopupMenu1Popup()
{
    AddToFavorites2->setEnabled(FileListBox1->itemIndex() >= 0);
}

void TMainForm::OpenFLVClick()
{
    if (m_lastOpenedFLV.isEmpty())
        OpenDialog1->setDirectory(DirectoryListBox1->directory());
    else
        OpenDialog1->selectFile(m_lastOpenedFLV);
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    m_lastOpenedFLV = OpenDialog1->selectedFiles().constFirst();
    CurrentFLV = m_lastOpenedFLV;
    DirectoryListBox1->setDirectory(FolderPart(CurrentFLV));
    RefreshList1->trigger();
    PlayFLV();
}
