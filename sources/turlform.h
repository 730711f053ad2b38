#pragma once

#include <QDialog>

// The Open FLV URL dialog.
class TURLForm : public QDialog {
    Q_OBJECT

public:
    explicit TURLForm(QWidget* parent = nullptr);
};
