/*
 * Shows messages, questions and errors as modal message boxes. The three methods differ in icon,
 * caption and buttons and share Show(), which asks Owner() for a parent window and returns the
 * button pressed.
 */
#include "platform/messageboxdialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The modal window is asked for before the active one, so a box raised from an open dialog belongs
// to that dialog.
QWidget* Owner()
{
    // Owned by one of the program's windows so the box stays above a
    // stay-on-top main window, also while another program is active (a drop).
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindow() && !(window->windowFlags() & Qt::Popup))
            return window;
    }
    return nullptr;
}

int Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, Owner());
    box.setDefaultButton(defaultButton);
    // Blocks the caller in an event loop of its own, so timers and queued calls still run
    // meanwhile.
    return box.exec();
}

} // namespace

void MessageBoxDialogs::message(const QString& text)
{
    Show(QMessageBox::NoIcon, QStringLiteral("Korvalo"), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBoxDialogs::question(const QString& text)
{
    // Enter answers Yes, the default button; Escape answers No.
    return Show(QMessageBox::NoIcon, QStringLiteral("Question"), text,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void MessageBoxDialogs::error(const QString& text)
{
    Show(QMessageBox::Critical, QStringLiteral("Korvalo"), text, QMessageBox::Ok, QMessageBox::Ok);
}
