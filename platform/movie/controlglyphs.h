#pragma once

#include <QColor>
#include <QIcon>

// Korvalo's own glyphs for the movie's control bar, drawn in one colour so
// they show on the bar whatever the user's style or icon theme.
// Needs a QGuiApplication.
enum class ControlGlyph { Play, Pause, Sound, Muted };

// disabledColour: the glyph of a control that does nothing, greyed.
QIcon ControlGlyphIcon(ControlGlyph glyph, const QColor& colour, const QColor& disabledColour);
