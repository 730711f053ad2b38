#pragma once

#include "app/shared/fixeddialog.h"

#include <QString>

class ImageBox;
class QAction;
class QFileDialog;
class QMenu;
class QMenuBar;
class QStatusBar;
struct ProgramState;

// The capture window: the last screenshot of the player area, which the user
// saves as a JPEG or bitmap file or copies to the clipboard.
class TCaptureForm : public FixedDialog {
    Q_OBJECT

public:
    // The folder pane's folder, read in state, is where the first save is
    // proposed.
    TCaptureForm(const ProgramState& state, QWidget* parent);

    // Components, in their declaration order.
    QStatusBar* StatusBar1; // empty, below the picture
    ImageBox* Image1; // the screenshot
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* SaveAs1;
    QMenu* Edit1;
    QAction* CopyToClipbpard1;
    QFileDialog* SaveDialog1;

private:
    void SaveAs1Click();
    void CopyToClipbpard1Click();
    void buildSaveDialog();
    // Runs SaveDialog1 where it was left, or in the folder pane's folder the
    // first time; false when cancelled.
    bool runSaveDialog();

    const ProgramState& m_state;
    // The file and file type last chosen, proposed again for the whole run.
    QString m_lastFile;
    QString m_lastFilter;
};
