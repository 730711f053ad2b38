#pragma once

#include <QString>
#include <QStringList>

// Favorites.dat, Recent.dat and Url.dat: 8-bit text, one entry per line. The
// bytes of an entry come back unchanged, even where they are not UTF-8, as file
// names may not be.

// Every line break form ends an entry (CR LF, lone CR, lone LF); a NUL byte ends
// the text. Throws AppError "Cannot open file <path>".
QStringList ReadTextList(const QString& path);

// Each entry followed by CR LF; an empty list gives zero bytes. The old file is
// replaced atomically, so a failed write leaves it whole. Throws AppError
// "Cannot create file <path>".
void WriteTextList(const QString& path, const QStringList& entries);

// The same rules on bytes already in memory.
QStringList ParseTextList(const QByteArray& bytes);
QByteArray FormatTextList(const QStringList& entries);
