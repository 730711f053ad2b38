#pragma once

#include <QWidget>

class QLabel;

// A status bar of two panels: panel 0 of fixed width with centred text, panel 1
// from there to the right end, left-aligned.
class StatusBar : public QWidget {
    Q_OBJECT

public:
    StatusBar(int firstPanelWidth, QWidget* parent = nullptr);

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);

private:
    QLabel* m_panels[2];
};
