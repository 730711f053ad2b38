#pragma once

#include <QString>

// Where Korvalo keeps its pages and list files, ending in "/": the executable's
// own folder when it is writable (a build tree, a portable copy), else the
// per-user data folder, created when missing.
QString ProgramFolder(const QString& executableFolder);

// The same, for the running executable.
QString ProgramFolder();
