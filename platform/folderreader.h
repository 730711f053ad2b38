#pragma once

#include <QString>
#include <QStringList>

// Reads one whole folder (see FolderListing): names come back decoded with
// DecodeFileName and sorted ignoring letter case. A folder that cannot be
// read raises AppError "Cannot open folder <folder>: <system reason>".

// Subfolders, symbolic links to folders included.
QStringList ReadSubfolderNames(const QString& folder);

// Files (or links to files) whose names end in ".flv" in any letter case.
QStringList ReadFlvFileNames(const QString& folder);

// The error text for a folder that cannot be entered or read.
QString CannotOpenFolderText(const QString& folder, int error);

// Sorts names in the order of QString::compare ignoring case; names that
// differ only in case are in the order of QString's operator<.
void SortIgnoringCase(QStringList& names);
