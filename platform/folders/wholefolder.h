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
