/*
 * Serves list rows directly from a list of file names, keeping the name on disk (NameRole) apart
 * from the text made for display. Replacing the names resets the model, so attached views lose
 * their selection and current entry.
 */
#include "platform/widgets/filelistmodel.h"

#include "platform/base/filenamecodec.h"
#include "platform/widgets/folderglyphs.h"

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent), m_glyph(FlvFileGlyph()) {}

void FileListModel::setNames(QStringList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: entries have no children.
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return DisplayFileName(m_names[index.row()]);
    case Qt::DecorationRole:
        return m_glyph;
    case NameRole:
        return m_names[index.row()];
    default:
        return {};
    }
}
