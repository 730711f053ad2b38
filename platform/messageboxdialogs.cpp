#include "platform/messageboxdialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QWidget* Owner()
{
    // Owned by the active window so the box stays above a stay-on-top main window.
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                             : QApplication::activeWindow();
}

int Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, Owner());
    box.setDefaultButton(defaultButton);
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
