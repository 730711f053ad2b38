#pragma once

#include <QString>
#include <QStringList>

// Reads one folder straight from readdir(), looking at a name first and at
// the file's type only for names that pass: in a folder of many files, most
// are never stat()ed. Hidden names (starting with ".") are left out. Names
// come back decoded with DecodeFileName and sorted ignoring letter case.
// A folder that cannot be read raises AppError
// "Cannot open folder <folder>: <system reason>".

// Subfolders, symbolic links to folders included.
QStringList ReadSubfolderNames(const QString& folder);

// Files (or links to files) whose names end in ".flv" in any letter case.
QStringList ReadFlvFileNames(const QString& folder);

// The error text for a folder that cannot be entered or read.
QString CannotOpenFolderText(const QString& folder, int error);

// Sorts names ignoring letter case; names that differ only in case keep a
// fixed order.
void SortIgnoringCase(QStringList& names);
