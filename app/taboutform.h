#pragma once

#include "app/fixeddialog.h"

class LinkLabel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TMainForm;

// The About window: name, version, credit and homepage on one tab, what this
// build uses and needs on the other.
class TAboutForm : public FixedDialog {
    Q_OBJECT

public:
    // Made for the main window, which opens it from Help.
    explicit TAboutForm(TMainForm& mainForm);

    // Components, in their declaration order.
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QPushButton* OkButton;
    QPlainTextEdit* Memo1;
    QWidget* Panel1;
    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label3;
    LinkLabel* URLLabel;
    QLabel* Image1;

    // Opens the homepage in the desktop's web browser; whether that worked is
    // not looked at.
    void URLLabelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildAboutTab();
    void BuildTechTab();
};
