#pragma once

#include <QString>
#include <QStringList>

// What every way of reading a folder shares: the order its names are shown
// in and the words of its failure.

// The error text for a folder that cannot be entered or read.
QString CannotOpenFolderText(const QString& folder, int error);

// Sorts names in the order of QString::compare ignoring case; names that
// differ only in case are in the order of QString's operator<.
void SortIgnoringCase(QStringList& names);
