#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// The generated pages the page host is shown, byte for byte, for tests of the
// host itself. Lines end with CR LF.

// The player page for `source`. The main window's object is 500 x 395; the
// full-screen page gives the screen's size instead.
QByteArray PlayerPageText(const QString& source, QSize objectSize = QSize(500, 395));

// The blank page: the player page's first, second and last lines.
QByteArray BlankPageText();

// Writes `bytes` to `path`; returns the path, or an empty text when it cannot be
// written.
QString WritePageFile(const QString& path, const QByteArray& bytes);
