#pragma once

#include <QString>

// Whether a path names an existing file, or folder, by its bytes on disk
// (QFileInfo would lose bytes that are not UTF-8). Links are followed.
bool IsExistingFile(const QString& path);
bool IsExistingFolder(const QString& path);
