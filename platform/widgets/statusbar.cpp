/*
 * Two labels are laid over the bar by hand: the constructor creates them and places them once, and
 * each later resize places them again.
 */
#include "platform/widgets/statusbar.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>

StatusBar::StatusBar(int firstPanelWidth, QWidget* parent) : QStatusBar(parent), m_firstPanelWidth(firstPanelWidth)
{
    setFont(QApplication::font("QStatusBar"));
    setSizeGripEnabled(false);
    // Placed by hand, not through the status bar's own layout, whose margins
    // and spacing would move panel 1 off the first panel's edge.
    for (QLabel*& panel : m_panels) {
        panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(2);
    }
    m_panels[0]->setAlignment(Qt::AlignCenter);
    m_panels[1]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    placePanels();
}

QString StatusBar::panelText(int panel) const
{
    return m_panels[panel]->text();
}

void StatusBar::setPanelText(int panel, const QString& text)
{
    m_panels[panel]->setText(text);
}

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    placePanels();
}

void StatusBar::placePanels()
{
    // A bar narrower than the first panel gives it the whole width: with a first panel of 150 and
    // a bar of 100, panel 0 gets 100 and panel 1 gets 100 - 100 = 0, not a negative width.
    const int first = std::min(m_firstPanelWidth, width());
    m_panels[0]->setGeometry(0, 0, first, height());
    m_panels[1]->setGeometry(first, 0, width() - first, height());
}
