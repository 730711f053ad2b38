#include "sources/turlform.h"

#include "app/shared/programstate.h"
#include "app/shared/textlistfile.h"
#include "platform/base/fileexists.h"
#include "platform/desktop/handlerguard.h"

#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

constexpr int ListItemHeight = 15;

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ListItemHeight};
    }
};

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Neither button answers Return: only a click or Space presses it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

TURLForm::TURLForm(const ProgramState& state, QWidget* parent)
    : FixedDialog(parent, 323, 74, "Arial", 12), m_state(state)
{
    setObjectName(QStringLiteral("URLForm"));
    setWindowTitle(QStringLiteral("Open FLV URL"));

    URLCombo = new QComboBox(this);
    URLCombo->setObjectName(QStringLiteral("URLCombo"));
    URLCombo->setGeometry(8, 8, 305, 23);
    URLCombo->setEditable(true);
    // The history grows only through "Open", and what is typed stays exactly as
    // typed: no entry is added on Return and nothing is completed.
    URLCombo->setInsertPolicy(QComboBox::NoInsert);
    URLCombo->setCompleter(nullptr);
    URLCombo->view()->setItemDelegate(new FixedHeightDelegate(URLCombo->view()));
    // Every entry is one line of one height: the list is laid out without
    // measuring each entry, which took seconds with a long history.
    if (auto* list = qobject_cast<QListView*>(URLCombo->view()))
        list->setUniformItemSizes(true);

    Open = MakeButton(this, "Open", QStringLiteral("Open"), {192, 40, 57, 25});
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Cancel"), {256, 40, 57, 25});
    setTabOrder(URLCombo, Open);
    setTabOrder(Open, CancelButton);

    connect(Open, &QPushButton::clicked, this, Guarded(this, &TURLForm::OpenClick));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString TURLForm::urlFile() const
{
    return m_state.programFolder + QStringLiteral("Url.dat");
}

void TURLForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunHandler([this] { FormShow(); });
}

void TURLForm::FormShow()
{
    URLCombo->setFocus();
    const QString typed = URLCombo->currentText();
    URLCombo->clear();
    URLCombo->setEditText(typed);
    const QString file = urlFile();
    if (IsExistingFile(file)) {
        URLCombo->addItems(ReadTextList(file));
        // Filling the list picks its first entry; the edit field keeps its text.
        URLCombo->setCurrentIndex(-1);
        URLCombo->setEditText(typed);
    }
}

void TURLForm::OpenClick()
{
    const QString address = URLCombo->currentText();
    if (address.isEmpty())
        return;
    if (URLCombo->findText(address, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        URLCombo->addItem(address);
        URLCombo->setEditText(address);
        QStringList history;
        history.reserve(URLCombo->count());
        for (int i = 0; i < URLCombo->count(); ++i)
            history.append(URLCombo->itemText(i));
        // The address still plays; it is missing from the next showing.
        TryWriteTextList(urlFile(), history);
    }
    emit addressChosen(address);
    accept();
}

void TURLForm::clearHistory()
{
    const QString typed = URLCombo->currentText();
    URLCombo->clear();
    URLCombo->setEditText(typed);
    // The list is emptied all the same.
    TryWriteTextList(urlFile(), {});
}
