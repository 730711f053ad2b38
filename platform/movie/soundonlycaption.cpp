/*
 * A centred, light grey label that starts hidden, so it appears only once its owner shows it.
 */
#include "platform/movie/soundonlycaption.h"

SoundOnlyCaption::SoundOnlyCaption(QWidget* parent)
    : QLabel(QStringLiteral("Sound only"), parent)
{
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(224, 224, 224));
    setPalette(colours);
    hide();
}
