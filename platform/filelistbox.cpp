#include "platform/filelistbox.h"

#include "platform/filenamecodec.h"
#include "platform/folderglyphs.h"
#include "platform/folderitemdelegate.h"
#include "platform/folderreader.h"

namespace {
constexpr int NameRole = Qt::UserRole;
}

FileListBox::FileListBox(QWidget* parent) : ClickListBox(parent), m_glyph(FlvFileGlyph())
{
    setItemDelegate(new FolderItemDelegate(this));
    setUniformItemSizes(true);
    setIconSize(QSize(FolderItemDelegate::RowHeight, FolderItemDelegate::RowHeight));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FileListBox::setDirectory(const QString& folder)
{
    showNames(folder, ReadFlvFileNames(folder));
}

void FileListBox::reread()
{
    setDirectory(m_directory);
}

void FileListBox::showNames(const QString& folder, const QStringList& names)
{
    m_directory = folder;
    setUpdatesEnabled(false);
    clear();
    // Inserting all rows at once and then dressing them is many times faster
    // than adding finished items one by one.
    QStringList shown;
    shown.reserve(names.size());
    for (const QString& name : names)
        shown.append(DisplayFileName(name));
    addItems(shown);
    for (int row = 0; row < names.size(); ++row) {
        QListWidgetItem* entry = item(row);
        entry->setIcon(m_glyph);
        entry->setData(NameRole, names[row]);
    }
    setUpdatesEnabled(true);
}

QString FileListBox::itemText(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(NameRole).toString() : QString();
}

QStringList FileListBox::itemTexts() const
{
    QStringList texts;
    texts.reserve(count());
    for (int i = 0; i < count(); ++i)
        texts.append(itemText(i));
    return texts;
}

QString FileListBox::filePath(int index) const
{
    if (!item(index))
        return {};
    const QString separator = m_directory.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return m_directory + separator + itemText(index);
}

void FileListBox::setItemIndex(int index)
{
    selectionModel()->clear();
    if (index >= 0 && index < count()) {
        setCurrentRow(index);
        scrollToItem(item(index));
    }
}

QString FileListBox::selectedFilePath() const
{
    return filePath(itemIndex());
}

int FileListBox::itemAtPos(const QPoint& pos) const
{
    const QModelIndex index = indexAt(viewport()->mapFrom(this, pos));
    return index.isValid() ? index.row() : -1;
}
