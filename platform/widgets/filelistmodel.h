#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QStringList>

// The file list's entries: one row per file name, each shown with the FLV
// glyph. Rows are made as the view asks for them, so a hundred thousand
// names take no longer to show than to hand over.
class FileListModel : public QAbstractListModel {
public:
    // The file name exactly as on disk; the shown text can differ.
    static constexpr int NameRole = Qt::UserRole;

    explicit FileListModel(QObject* parent = nullptr);

    const QStringList& names() const { return m_names; }
    void setNames(QStringList names);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList m_names;
    QIcon m_glyph;
};
