#pragma once

#include <QDialog>

class WebBrowser;

// The borderless black window that plays the current source over the whole
// screen.
class TFullScreenForm : public QDialog {
    Q_OBJECT

public:
    explicit TFullScreenForm(QWidget* parent = nullptr);

    WebBrowser* WebBrowser1;
};
