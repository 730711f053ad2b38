#pragma once

#include <QStyledItemDelegate>

// Draws the entries of the folder pane's lists: every row 16 pixels high, and
// indented by the level stored under IndentRole (the folder tree's depth); a
// name too long for its row is cut with "…" and shown whole as a tooltip.
class FolderItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int IndentRole = Qt::UserRole + 1;
    static constexpr int RowHeight = 16;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A name cut short with "…" shows whole as the row's tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    static int indent(const QModelIndex& index);
};
