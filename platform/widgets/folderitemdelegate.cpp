/*
 * Shifts each row's content to the right by its level and shows a tooltip for names that do not
 * fit. Painting, the width asked for and the tooltip test all use indent(), so they agree on where
 * a name starts.
 */
#include "platform/widgets/folderitemdelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace {
constexpr int IndentStep = 7;
// Deep folders stop moving right, so their names still fit the narrow pane.
constexpr int MaxIndentLevel = 12;
} // namespace

int FolderItemDelegate::indent(const QModelIndex& index)
{
    // Level 3 gives 21 pixels; level 20 is held at 12 and gives 84. An entry without a level
    // counts as 0.
    return std::clamp(index.data(IndentRole).toInt(), 0, MaxIndentLevel) * IndentStep;
}

void FolderItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shifted(option);
    // Only the left edge moves, so the row gets narrower and the name is cut to the room left.
    shifted.rect.setLeft(option.rect.left() + indent(index));
    QStyledItemDelegate::paint(painter, shifted, index);
}

QSize FolderItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width() + indent(index), RowHeight};
}

bool FolderItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem shown(option);
    // Fills in the entry's text, font and icon, on which the style's text rectangle depends.
    initStyleOption(&shown, index);
    shown.rect.setLeft(option.rect.left() + indent(index));
    // The text's room as the style lays it out, less its margins on both sides.
    const QStyle* style = view ? view->style() : shown.widget->style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, view);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &shown, view) + 1;
    // Repeats the cutting for the text's room: 100 pixels with a margin of 3 leave 94. Any
    // difference from the full text means it was cut.
    const bool cut = shown.fontMetrics.elidedText(shown.text, Qt::ElideRight, textRect.width() - 2 * margin) != shown.text;
    if (cut)
        QToolTip::showText(event->globalPos(), shown.text, view ? view->viewport() : nullptr);
    else
        QToolTip::hideText();
    return true;
}
