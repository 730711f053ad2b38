#pragma once

#include <QString>

// Where Korvalo keeps its pages and list files, ending in "/": the executable's
// own folder when it is writable (a build tree, a portable copy), else the
// per-user data folder, created when missing.
QString ProgramFolder(const QString& executableFolder);

// The same, for the running executable.
QString ProgramFolder();

// Why nothing can be written into folder, in the system's words ("Permission
// denied", "Read-only file system", "No such file or directory"); empty when
// a file can be made there.
QString FolderWriteFailure(const QString& folder);
