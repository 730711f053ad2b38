#pragma once

#include <QDialog>

class FullScreenKeys;
struct ProgramState;
class WebBrowser;

// The borderless black window that plays the main window's current source
// over the whole primary screen; a key pressed and released while it shows
// closes it.
class TFullScreenForm : public QDialog {
    Q_OBJECT

public:
    // It plays the source chosen in state, at its volume.
    TFullScreenForm(const ProgramState& state, QWidget* parent);

    WebBrowser* WebBrowser1; // the page host filling the window

    // Shows the window modally: FormShow first, then the nested loop until the
    // window closes.
    void showModal();

    // The key rule the application's key hook applies while the window shows.
    FullScreenKeys* keys() const { return m_keys; }

signals:
    // showModal's nested loop has ended: the window is closed and the code
    // that showed it goes on.
    void modalEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void WebBrowser1BeforeNavigate2(const QString& url, bool& cancel);
    void WebBrowser1DocumentComplete(const QString& url);

    // The page host may only go where the program has just sent it, as the
    // main window's.
    bool FullScreenNavigateAllowed = false;
    const ProgramState& m_state;
    FullScreenKeys* m_keys;
    bool m_shown = false;
};
