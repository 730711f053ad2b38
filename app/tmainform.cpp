#include "app/tmainform.h"

#include "app/keptvolume.h"

#include "app/shared/appicon.h"
#include "app/taboutform.h"
#include "capture/tcaptureform.h"
#include "platform/desktop/desktopsession.h"
#include "platform/desktop/instanceslot.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/widgets/drivecombobox.h"
#include "platform/widgets/filelistbox.h"
#include "platform/desktop/maximiserefusal.h"
#include "platform/base/programfolder.h"
#include "platform/desktop/screencentring.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "playback/tfullscreenform.h"
#include "sources/turlform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 692;
// How far each further copy of the program opens from the one before.
constexpr int CopyShift = 32;
constexpr int ClientHeight = 432;

QWidget* MakePanel(const char* name, QWidget* parent, const QRect& geometry)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(geometry);
    return panel;
}

void KeepSelectionInFolderShown(QFileDialog* dialog)
{
    // Typing a full path selects each folder on the way as the dialog's
    // file; the folder shown stays selected beside the file typed in it, so
    // Open stays greyed and Return only enters that folder again. Only the
    // entries of the folder shown can be chosen.
    auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!files)
        return;
    QObject::connect(files->selectionModel(), &QItemSelectionModel::selectionChanged, dialog, [files] {
        QItemSelectionModel* selection = files->selectionModel();
        for (const QModelIndex& entry : selection->selectedIndexes()) {
            if (entry.parent() != files->rootIndex())
                selection->select(entry, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    });
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), CurrentFLV(m_state.currentSource), AppPath(m_state.programFolder)
{
    buildLayout();
    buildMenus();
    setupConnections();
    CurrentFLV.clear();
    AppPath = ProgramFolder();
    setAcceptDrops(true);
}

TMainForm::~TMainForm()
{
    if (m_hookInstalled)
        qApp->removeEventFilter(this);
}

void TMainForm::buildLayout()
{
    setWindowTitle(QStringLiteral("Korvalo v1.0"));
    setWindowIcon(AppIcon());
    // Customised, so that the flags are all the title bar offers: no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    new MaximiseRefusal(this);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    setFont(arial);

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    // Fixed places, worked out from each panel's docking; nothing moves at run time.
    StatusBar1 = new StatusBar(90, client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 413, 692, 19);
    Panel1 = MakePanel("Panel1", client, {520, 9, 163, 395});
    Panel2 = MakePanel("Panel2", Panel1, {0, 0, 163, 33});
    DriveComboBox1 = new DriveComboBox(Panel2);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(0, 8, 163, 21);

    Splitter1 = new QSplitter(Qt::Vertical, Panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setGeometry(0, 33, 163, 362);
    Splitter1->setHandleWidth(8);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setOpaqueResize(false);
    DirectoryListBox1 = new DirectoryListBox(Splitter1);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setMinimumHeight(30);
    FileListBox1 = new FileListBox(Splitter1);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setMinimumHeight(30);
    Splitter1->addWidget(DirectoryListBox1);
    Splitter1->addWidget(FileListBox1);
    Splitter1->setSizes({104, 250});
    DriveComboBox1->setDirList(DirectoryListBox1);
    DirectoryListBox1->setFileList(FileListBox1);

    Panel3 = MakePanel("Panel3", client, {0, 0, 692, 9});
    Panel4 = MakePanel("Panel4", client, {0, 404, 692, 9});
    Panel5 = MakePanel("Panel5", client, {0, 9, 9, 395});
    Panel6 = MakePanel("Panel6", client, {511, 9, 9, 395});
    Panel7 = MakePanel("Panel7", client, {683, 9, 9, 395});
    CapturePanel = MakePanel("CapturePanel", client, {9, 9, 502, 395});
    WebBrowser1 = new WebBrowser(CapturePanel);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    m_keptVolume = new KeptVolume(this);
    m_state.soundLevel = m_keptVolume->level();
    WebBrowser1->setMovieFactory(ProgramMovies(m_state));
    auto* fill = new QVBoxLayout(CapturePanel);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(WebBrowser1);

    setTabOrder(DriveComboBox1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, FileListBox1);
    setTabOrder(FileListBox1, WebBrowser1);

    // The dialog's history is not kept between runs, in no file of Qt's.
    KeepNoQtSettings();
    // The open dialog takes longer to build than the rest of the window.
    OpenDialog1.setMaker([this] {
        auto* dialog = new QFileDialog(this);
        dialog->setObjectName(QStringLiteral("OpenDialog1"));
        dialog->setNameFilter(QStringLiteral("FLV Files (*.flv)"));
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setSizeGripEnabled(true);
        // A name taken with Return leaves the dialog's suggestions open, over
        // the main window, where they would swallow the next click.
        connect(dialog, &QDialog::finished, dialog, [dialog] {
            for (QCompleter* completer : dialog->findChildren<QCompleter*>())
                completer->popup()->hide();
        });
        KeepSelectionInFolderShown(dialog);
        return dialog;
    });
}

void TMainForm::attach(TURLForm& form)
{
    m_urlForm = &form;
    // A typed relative path is found below the folder pane's folder.
    connect(&form, &TURLForm::addressChosen, this, [this](const QString& address) {
        chooseSource(address);
        PlayFLV();
    });
}

void TMainForm::attach(TAboutForm& form)
{
    m_aboutForm = &form;
}

void TMainForm::attach(TFullScreenForm& form)
{
    m_fullScreenForm = &form;
}

void TMainForm::attach(TCaptureForm& form)
{
    m_captureForm = &form;
}

void TMainForm::centreOnScreen()
{
    // The size is only fixed once the layout has run.
    adjustSize();
    // A second copy of Korvalo opens below and right of the first, not on it.
    ScreenCentring::centre(this, QPoint(1, 1) * (CopyShift * InstanceSlot::ProgramNumber()));
}

void TMainForm::chooseSource(const QString& source)
{
    chooseSource(source, DirectoryListBox1->directory());
}

void TMainForm::chooseSource(const QString& source, const QString& folder)
{
    CurrentFLV = source;
    m_state.sourceFolder = folder;
}

bool TMainForm::somethingPlaying() const
{
    return !CurrentFLV.isEmpty() && m_state.playing;
}
