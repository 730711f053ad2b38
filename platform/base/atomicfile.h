#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes: written to an unnamed file in the same
// folder, flushed to disk, then renamed over the old one. Returns false, with
// the old file untouched and nothing left behind, when any step fails. When
// path is a symbolic link, its final target is replaced and the link stays.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes);

// Removes what a replace of path left behind when its process was killed
// between naming the new file and renaming it: "<file>.tmp-<pid>-<n>" beside
// the file (the link's target), written by a process that no longer runs.
void RemoveLeftovers(const QString& path);

// Reads a whole regular file; false when it cannot be opened or read.
bool ReadWholeFile(const QString& path, QByteArray& bytes);
