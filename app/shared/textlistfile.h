#pragma once

#include <QString>
#include <QStringList>

// Favorites.dat, Recent.dat and Url.dat: 8-bit text, one entry per line. An
// entry's bytes survive a read and a write unchanged, UTF-8 or not.

// Every line break form ends an entry (CR LF, lone CR, lone LF); a NUL byte ends
// the text. Throws AppError "Cannot open file <path>".
QStringList ReadTextList(const QString& path);

// Each entry followed by CR LF; an empty list gives zero bytes. The old file is
// replaced atomically, so a failed write leaves it whole. Throws AppError
// "Cannot create file <path>".
void WriteTextList(const QString& path, const QStringList& entries);

// The same write for callers that ignore or report a failure themselves:
// false instead of the error.
bool TryWriteTextList(const QString& path, const QStringList& entries);

// The same rules on bytes already in memory.
QStringList ParseTextList(const QByteArray& bytes);
QByteArray FormatTextList(const QStringList& entries);
