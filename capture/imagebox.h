#pragma once

#include <QImage>
#include <QWidget>

// Shows one picture at its own size, centred, never scaled; what lies outside
// the box is cut off. Keeps its own copy of the picture.
class ImageBox : public QWidget {
    Q_OBJECT

public:
    explicit ImageBox(QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
