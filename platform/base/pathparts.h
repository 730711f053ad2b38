#pragma once

#include <QString>

// Everything up to and including the last "/" of a local path; empty for a URL
// or a text without "/".
QString FolderPart(const QString& text);

// What follows the folder part. For a URL the whole text, which never equals a
// listed file name.
QString FileNamePart(const QString& text);

// A local path made absolute against the process's current folder, with "."
// and ".." steps taken out where that still names the same file. Names keep
// every byte (see DecodeFileName).
QString AbsoluteFilePath(const QString& path);
