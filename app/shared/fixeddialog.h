#pragma once

#include <QDialog>

class QMenuBar;

// The program's modal windows: a fixed client size, a title bar with the close
// box only, the program's icon and a font of the design's; centred on the
// screen when shown. None has a cancel button, so Escape closes nothing.
class FixedDialog : public QDialog {
    Q_OBJECT

public:
    FixedDialog(QWidget* parent, int clientWidth, int clientHeight, const char* fontFamily, int fontPixels);

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // For a window with a menu bar: the bar goes on top and the fixed client
    // area below it, as in the main window; the window grows by the bar.
    // Returns the client area, the parent of the window's controls.
    QWidget* putMenuBarAboveClient(QMenuBar* menuBar);
};
