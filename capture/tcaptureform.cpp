/*
 * Builds the capture window in code and carries out its two commands on the picture held by
 * Image1, which the caller sets before showing the window. Saving goes through runSaveDialog,
 * which remembers the file and type accepted last, then encodes that picture in memory and writes
 * it. Copying hands the same picture to the clipboard.
 */
#include "capture/tcaptureform.h"

#include "app/shared/programstate.h"
#include "capture/imagebox.h"
#include "capture/typedsavedialog.h"
#include "platform/base/atomicfile.h"
#include "platform/images/bmpwriter.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/handlerguard.h"
#include "platform/images/jpegwriter.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {

const QString JpegFilter = QStringLiteral("JPG File (*.jpg)");
// SaveAs1Click compares the chosen filter with this very text, so the dialog must be given the
// same constant.
const QString BitmapFilter = QStringLiteral("Bitmap File (*.bmp)");
constexpr int JpegQuality = 100;

} // namespace

// The state is kept by reference and must outlive the window.
TCaptureForm::TCaptureForm(const ProgramState& state, QWidget* parent)
    : FixedDialog(parent, 517, 411, "MS Sans Serif", 11), m_state(state)
{
    setObjectName(QStringLiteral("CaptureForm"));
    setWindowTitle(QStringLiteral("Screen Capture"));

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    SaveAs1 = File1->addAction(QStringLiteral("Save As"));
    SaveAs1->setObjectName(QStringLiteral("SaveAs1"));
    Edit1 = MainMenu1->addMenu(QStringLiteral("Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    CopyToClipbpard1 = Edit1->addAction(QStringLiteral("Copy To Clipbpard"));
    CopyToClipbpard1->setObjectName(QStringLiteral("CopyToClipbpard1"));
    QWidget* client = putMenuBarAboveClient(MainMenu1);

    StatusBar1 = new QStatusBar(client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Picture and status bar share the client area exactly: 392 + 19 = 411, the height given to
    // FixedDialog.
    StatusBar1->setGeometry(0, 392, 517, 19);
    Image1 = new ImageBox(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 517, 392);

    buildSaveDialog();

    connect(SaveAs1, &QAction::triggered, this, Guarded(this, &TCaptureForm::SaveAs1Click));
    connect(CopyToClipbpard1, &QAction::triggered, this, Guarded(this, &TCaptureForm::CopyToClipbpard1Click));
}

void TCaptureForm::buildSaveDialog()
{
    SaveDialog1 = new TypedSaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setNameFilters({JpegFilter, BitmapFilter});
    SaveDialog1->setSizeGripEnabled(true);
    // Gives the first runSaveDialog a type to select.
    m_lastFilter = JpegFilter;
}

bool TCaptureForm::runSaveDialog()
{
    if (!m_lastFile.isEmpty())
        SaveDialog1->selectFile(m_lastFile);
    else
        SaveDialog1->setDirectory(m_state.paneFolder);
    // Selected anew each time, because a type picked in a cancelled dialog would otherwise stay
    // chosen.
    SaveDialog1->selectNameFilter(m_lastFilter);
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return false;
    // Stored only on acceptance, so cancelling keeps the earlier choice. It is stored before the
    // write, so a failed save proposes the same file again.
    m_lastFile = SaveDialog1->selectedFiles().constFirst();
    m_lastFilter = SaveDialog1->selectedNameFilter();
    return true;
}

void TCaptureForm::SaveAs1Click()
{
    if (!runSaveDialog())
        return;
    // The chosen type alone decides the format, whatever the name says. The
    // file is encoded first and then replaces the old one whole, so a failure
    // leaves the old file as it was and no part of the new one.
    const QImage& picture = Image1->picture();
    // Whatever is not the bitmap filter is written as JPEG; a further file type would need its own
    // case here.
    const QByteArray bytes = m_lastFilter == BitmapFilter ? EncodeBmp(picture) : EncodeJpeg(picture, JpegQuality);
    // Empty bytes mean that encoding failed. They are tested first, so that the old file is not
    // replaced by an empty one.
    if (bytes.isEmpty() || !ReplaceFileAtomically(m_lastFile, bytes))
        ShowMessage(QStringLiteral("Unable To Save File"));
}

void TCaptureForm::CopyToClipbpard1Click()
{
    // The clipboard gets its own QImage, so a later screenshot in Image1 does not change what was
    // copied.
    QGuiApplication::clipboard()->setImage(Image1->picture());
}
