#pragma once

#include <QFileDialog>

// Qt's own file-save dialog, where a name typed without an extension gets the
// chosen file type's extension (the first pattern of its filter), so the
// overwrite question asks about the file really written.
class TypedSaveDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit TypedSaveDialog(QWidget* parent = nullptr);

    void accept() override;
};
