#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// The generated pages that the page host shows: the player page hands the
// source to the FLV movie, the blank page shows black.

// & ' " < > as character references, everything else unchanged.
QString EscapeSource(const QString& source);

// The eleven lines of the player page; movieSize is the object's width and
// height (the main window's 500 x 395, or the screen's for full screen).
QStringList PlayerPageLines(const QString& source, QSize movieSize = {500, 395});

QStringList BlankPageLines();

// Writes the lines with CR LF after each. A failure is swallowed: callers
// test whether the file exists afterwards.
void WritePage(const QString& path, const QStringList& lines);

// Deletes a generated page if it is there; a failure is ignored.
void DeletePage(const QString& path);
