/*
 * Lays two framed labels side by side without gaps, the first at the width given and the second
 * taking the rest. Text goes straight to and from the labels.
 */
#include "platform/statusbar.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

StatusBar::StatusBar(int firstPanelWidth, QWidget* parent) : QWidget(parent)
{
    setFont(QApplication::font("QStatusBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_panels[i]->setTextFormat(Qt::PlainText);
        m_panels[i]->setIndent(2);
        m_panels[i]->setMinimumWidth(0);
        // Ignored keeps a long text from widening the window: the label cuts it at its edge
        // instead. Panel 0 gets its fixed width below.
        m_panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_panels[0]->setFixedWidth(firstPanelWidth);
    m_panels[0]->setAlignment(Qt::AlignCenter);
    m_panels[1]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_panels[0]);
    layout->addWidget(m_panels[1], 1);
}

QString StatusBar::panelText(int panel) const
{
    return m_panels[panel]->text();
}

void StatusBar::setPanelText(int panel, const QString& text)
{
    m_panels[panel]->setText(text);
}
