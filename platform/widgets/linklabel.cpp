/*
 * Keeps the full text apart from the shortened one on show, which is worked out again whenever the
 * text or the size changes. A click takes a left press and a left release inside the label.
 */
#include "platform/widgets/linklabel.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    // An address is shown as it is, never read as markup.
    setTextFormat(Qt::PlainText);
}

void LinkLabel::setFullText(const QString& text)
{
    m_fullText = text;
    showElided();
}

void LinkLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showElided();
}

void LinkLabel::showElided()
{
    // Cuts from the full text, not the shown one, so widening the label brings letters back.
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, contentsRect().width()));
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Reset before the signal, so each click needs a new press.
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}
