#pragma once

#include <QIcon>

// Korvalo's own 16 x 16 glyphs for the folder pane, drawn at run time.
// Needs a QGuiApplication.
QIcon OpenFolderGlyph();
QIcon ClosedFolderGlyph();
QIcon FlvFileGlyph();
QIcon DriveGlyph();
