#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes: written to an unnamed file in the same
// folder, flushed to disk, then renamed over the old one. Returns false, with
// the old file untouched and nothing left behind, when any step fails.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes);

// Reads a whole regular file; false when it cannot be opened or read.
bool ReadWholeFile(const QString& path, QByteArray& bytes);
