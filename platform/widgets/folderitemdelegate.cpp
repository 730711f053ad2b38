#include "platform/widgets/folderitemdelegate.h"

#include <algorithm>

namespace {
constexpr int IndentStep = 7;
// Deep folders stop moving right, so their names still fit the narrow pane.
constexpr int MaxIndentLevel = 12;
} // namespace

int FolderItemDelegate::indent(const QModelIndex& index)
{
    return std::clamp(index.data(IndentRole).toInt(), 0, MaxIndentLevel) * IndentStep;
}

void FolderItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shifted(option);
    shifted.rect.setLeft(option.rect.left() + indent(index));
    QStyledItemDelegate::paint(painter, shifted, index);
}

QSize FolderItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width() + indent(index), RowHeight};
}
