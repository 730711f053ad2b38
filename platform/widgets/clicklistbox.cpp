/*
 * Turns mouse and key events into a selection and the signals that report it. The handlers let
 * QListView move the selection first and emit entryClicked() afterwards, so a slot reads the new
 * entry from itemIndex(). selectRow() works on the selection model directly and passes through no
 * handler. Presses and menu keys are reported with positions mapped from the viewport to this
 * widget.
 */
#include "platform/widgets/clicklistbox.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

ClickListBox::ClickListBox(QWidget* parent) : QListView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int ClickListBox::itemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

int ClickListBox::count() const
{
    return model()->rowCount();
}

QRect ClickListBox::entryRect(int row) const
{
    return visualRect(model()->index(row, 0));
}

void ClickListBox::selectRow(int row)
{
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void ClickListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint viewportPos = event->position().toPoint();
    // Sent before the base class selects, so a slot still sees the old selection here.
    emit mousePressed(event->button(), viewport()->mapTo(this, viewportPos));
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
    // A click on the entry already selected counts too; one on the empty space below the rows does
    // not.
    if (indexAt(viewportPos).isValid())
        emit entryClicked();
}

void ClickListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with a button held would move the selection without a click.
    event->accept();
}

void ClickListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it has already clicked the entry.
    event->accept();
}

void ClickListBox::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out, while Ctrl or Alt added to Shift+F10 makes it an ordinary
    // key.
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier);
    if (menuKey) {
        event->accept();
        emit menuKeyPressed(menuPosition());
        return;
    }
    const int before = itemIndex();
    QListView::keyPressEvent(event);
    const int after = itemIndex();
    // Down on the last row leaves before and after equal, so nothing is emitted.
    if (after >= 0 && after != before)
        emit entryClicked();
}

void ClickListBox::contextMenuEvent(QContextMenuEvent* event)
{
    // The X11 Menu key comes as a key press too, which opens the menu; a mouse
    // press has opened it already.
    event->accept();
}

QPoint ClickListBox::menuPosition() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return viewport()->mapTo(this, QPoint(0, 0));
    return viewport()->mapTo(this, visualRect(selected.first()).center());
}
