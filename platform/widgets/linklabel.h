#pragma once

#include <QLabel>

// A one-line label that a click acts on: its text is cut short with "…" when
// it does not fit its width, and clicked() fires when the left button is
// pressed and released over it.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showElided();

    QString m_fullText;
    bool m_pressed = false;
};
