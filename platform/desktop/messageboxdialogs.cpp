#include "platform/desktop/messageboxdialogs.h"

#include "platform/desktop/maximiserefusal.h"

#include <QApplication>
#include <QMessageBox>

namespace {

bool IsShownWindow(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

QWidget* Owner()
{
    // Owned by one of the program's shown windows, so the box stays above a
    // stay-on-top main window, also while no window of ours is active (another
    // program is, or a box has just closed). Never a menu or a hidden window.
    if (QWidget* modal = QApplication::activeModalWidget(); IsShownWindow(modal))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); IsShownWindow(active))
        return active;
    QWidget* owner = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!IsShownWindow(window))
            continue;
        // A stay-on-top window would cover a box that belonged to another one.
        if (!owner || (window->windowFlags() & Qt::WindowStaysOnTopHint))
            owner = window;
    }
    return owner;
}

int Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, Owner());
    box.setDefaultButton(defaultButton);
    // The box keeps the size it gives itself.
    new MaximiseRefusal(&box);
    return box.exec();
}

} // namespace

void MessageBoxDialogs::message(const QString& text)
{
    Show(QMessageBox::NoIcon, QStringLiteral("Korvalo"), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBoxDialogs::question(const QString& text)
{
    return Show(QMessageBox::NoIcon, QStringLiteral("Question"), text,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void MessageBoxDialogs::error(const QString& text)
{
    Show(QMessageBox::Critical, QStringLiteral("Korvalo"), text, QMessageBox::Ok, QMessageBox::Ok);
}
