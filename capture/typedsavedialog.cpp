#include "capture/typedsavedialog.h"

#include <QRegularExpression>

TypedSaveDialog::TypedSaveDialog(QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void TypedSaveDialog::accept()
{
    // Choosing a type in the list emits no signal, so the extension is settled
    // here, before the dialog works out the file name.
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\*\\.([^ ;)]+)"));
    setDefaultSuffix(firstPattern.match(selectedNameFilter()).captured(1));
    QFileDialog::accept();
}
