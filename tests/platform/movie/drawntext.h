#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Text as the movie draws it in place of its picture, light on black, read
// back from the pixels of a grab.

// The lit bounds of each line of text in picture, top to bottom: runs of
// rows with lit pixels, apart from the next by a row without any.
QList<QRect> LitLines(const QImage& picture);

// The lit bounds of text drawn alone on one line in font, white on black,
// centred on the origin.
QRect DrawnTextBounds(const QString& text, const QFont& font);

// Whether picture shows exactly lines, top to bottom, none over another,
// each as wide and as tall as the text drawn alone in font, the first
// centred in picture's height (where the movie's message has always been)
// when firstCentred. Says why not in *why.
bool ShowsTextLines(const QImage& picture, const QFont& font, const QStringList& lines, bool firstCentred,
                    QString* why);
