#pragma once

#include <QStatusBar>

class QLabel;

// A status bar of two panels: panel 0 of fixed width with centred text, panel 1
// from there to the right end, left-aligned. A status bar to screen readers.
class StatusBar : public QStatusBar {
    Q_OBJECT

public:
    StatusBar(int firstPanelWidth, QWidget* parent = nullptr);

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanels();

    int m_firstPanelWidth;
    QLabel* m_panels[2];
};
