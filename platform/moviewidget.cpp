#include "platform/moviewidget.h"

MovieWidget::MovieWidget(const QString& source, bool autoStart, QWidget* parent)
    : QWidget(parent), m_source(source), m_autoStart(autoStart)
{
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

MovieWidget::~MovieWidget() = default;
