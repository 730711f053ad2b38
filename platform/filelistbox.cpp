#include "platform/filelistbox.h"

#include "platform/filenamecodec.h"
#include "platform/folderglyphs.h"
#include "platform/folderitemdelegate.h"
#include "platform/folderreader.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
constexpr int NameRole = Qt::UserRole;
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent), m_glyph(FlvFileGlyph())
{
    setItemDelegate(new FolderItemDelegate(this));
    setUniformItemSizes(true);
    setIconSize(QSize(FolderItemDelegate::RowHeight, FolderItemDelegate::RowHeight));
    setSelectionMode(QAbstractItemView::SingleSelection);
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

int FileListBox::itemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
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

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint viewportPos = event->position().toPoint();
    emit mousePressed(event->button(), viewport()->mapTo(this, viewportPos));
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
    if (indexAt(viewportPos).isValid())
        emit entryClicked();
}

void FileListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with a button held would move the selection without a click.
    event->accept();
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it has already clicked the entry.
    event->accept();
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const int before = itemIndex();
    QListWidget::keyPressEvent(event);
    const int after = itemIndex();
    if (after >= 0 && after != before)
        emit entryClicked();
}
