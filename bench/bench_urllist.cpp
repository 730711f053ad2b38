// The Open FLV URL dialog with 1,000,000 addresses in Url.dat against an empty
// file, in the same run: the dialog's showing (the list read) and the time
// its list takes to drop down. Goal: the list drops down within 200 ms.
#include "app/textlistfile.h"
#include "app/tmainform.h"
#include "sources/turlform.h"

#include "mediantime.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int AddressCount = 1000000;

struct Figures {
    double show = 0;
    double firstDropDown = 0;
    double dropDown = 0;
    int entries = 0;
    bool inOrder = true;
};

Figures Measure(TMainForm& form, TURLForm& urlForm, const QString& folder, const QStringList& expected)
{
    Figures figures;
    form.AppPath = folder + "/";
    figures.show = MedianMs(3, [&] {
        urlForm.show();
        QCoreApplication::processEvents();
        urlForm.hide();
    });
    auto dropDown = [&] {
        urlForm.URLCombo->showPopup();
        QCoreApplication::processEvents();
        urlForm.URLCombo->hidePopup();
        QCoreApplication::processEvents();
    };
    // Each showing reads the list anew, so each first drop-down counts.
    urlForm.show();
    QCoreApplication::processEvents();
    figures.firstDropDown = MedianMs(1, dropDown);
    figures.dropDown = MedianMs(3, dropDown);
    figures.entries = urlForm.URLCombo->count();
    for (int i = 0; i < expected.size() && figures.inOrder; i += 9973)
        figures.inOrder = urlForm.URLCombo->itemText(i) == expected[i];
    urlForm.hide();
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TMainForm form;
    auto* urlForm = new TURLForm(form);

    QTemporaryDir none;
    QTemporaryDir many;
    WriteTextList(none.filePath("Url.dat"), {});
    QStringList addresses;
    addresses.reserve(AddressCount);
    for (int i = 0; i < AddressCount; ++i)
        addresses.append(QStringLiteral("http://media.example.org/clips/%1/clip %1.flv").arg(i));
    WriteTextList(many.filePath("Url.dat"), addresses);

    const Figures empty = Measure(form, *urlForm, none.path(), {});
    const Figures full = Measure(form, *urlForm, many.path(), addresses);
    std::printf("URL dialog shown, empty Url.dat:      %8.1f ms\n", empty.show);
    std::printf("URL dialog shown, %d addresses: %8.1f ms\n", AddressCount, full.show);
    std::printf("list dropped down first, empty:       %8.1f ms\n", empty.firstDropDown);
    std::printf("list dropped down first, %d:    %8.1f ms  (goal <= 200 ms: %s)\n", AddressCount, full.firstDropDown,
                full.firstDropDown <= 200 ? "met" : "NOT met");
    std::printf("list dropped down again, %d:    %8.1f ms\n", AddressCount, full.dropDown);
    std::printf("entries listed: %d, in order: %s\n", full.entries, full.inOrder ? "yes" : "NO");
    return full.entries == AddressCount && full.inOrder ? 0 : 1;
}
