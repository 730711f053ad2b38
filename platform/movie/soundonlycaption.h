#pragma once

#include <QLabel>

// "Sound only", centred in the picture area of a movie that has sound and no
// picture, so a plain black area does not pass for a stalled stream. Clicks go
// through to the movie beneath.
class SoundOnlyCaption : public QLabel {
    Q_OBJECT

public:
    explicit SoundOnlyCaption(QWidget* parent);
};
