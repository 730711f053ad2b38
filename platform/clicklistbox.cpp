/*
 * A single-selection list that reports a choice through entryClicked, whether made by a left press
 * on an entry or by a key that moves the selection. Pressing the selected entry reports it again;
 * a key that leaves the row unchanged does not.
 */
#include "platform/clicklistbox.h"

#include <QKeyEvent>
#include <QMouseEvent>

ClickListBox::ClickListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int ClickListBox::itemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ClickListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint viewportPos = event->position().toPoint();
    // Sent for every button and before the selection changes, with the position converted from the
    // viewport to the whole widget.
    emit mousePressed(event->button(), viewport()->mapTo(this, viewportPos));
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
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
    // Taken before the base class handles the key, as only a comparison shows whether the row
    // moved.
    const int before = itemIndex();
    QListWidget::keyPressEvent(event);
    const int after = itemIndex();
    if (after >= 0 && after != before)
        emit entryClicked();
}
