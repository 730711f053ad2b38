#pragma once

#include <QDialog>

// The capture window that shows a screenshot of the player area.
class TCaptureForm : public QDialog {
    Q_OBJECT

public:
    explicit TCaptureForm(QWidget* parent = nullptr);
};
