/*
 * Stores a picture and paints it centred on each repaint; an empty one paints nothing.
 */
#include "capture/imagebox.h"

#include <QPainter>

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {}

void ImageBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void ImageBox::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    // In widget units: 1034 pixels at a ratio of 2 take up 517.
    const QSize shown = m_picture.deviceIndependentSize().toSize();
    QPainter painter(this);
    // Offsets go negative for a larger picture, cropping it on both sides.
    painter.drawImage(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_picture);
}
