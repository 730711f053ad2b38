#pragma once

#include "app/shared/fixeddialog.h"

class LinkLabel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The About window: name, version, credit and homepage on one tab, what this
// build uses and needs on the other.
class TAboutForm : public FixedDialog {
    Q_OBJECT

public:
    // Made for the main window, which opens it from Help.
    explicit TAboutForm(QWidget* parent);

    // Components, in their declaration order.
    QTabWidget* PageControl1;
    QWidget* TabSheet1; // the "About" tab
    QWidget* TabSheet2; // the "Tech" tab
    QPushButton* OkButton;
    QPlainTextEdit* Memo1; // the Tech tab's list of what this build uses
    QWidget* Panel1; // the About tab's white face
    QLabel* Label2; // version
    QLabel* Label4; // credit
    QLabel* Label3; // "Home:"
    LinkLabel* URLLabel; // the homepage's address
    QLabel* Image1; // the logo

    // Opens the homepage in the desktop's web browser; whether that worked is
    // not looked at.
    void URLLabelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildAboutTab();
    void buildTechTab();
};
