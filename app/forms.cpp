#include "app/forms.h"

#include "app/taboutform.h"
#include "app/tmainform.h"
#include "capture/tcaptureform.h"
#include "platform/base/commandline.h"
#include "playback/tfullscreenform.h"
#include "sources/turlform.h"

TMainForm* MainForm = nullptr;
TURLForm* URLForm = nullptr;
TAboutForm* AboutForm = nullptr;
TFullScreenForm* FullScreenForm = nullptr;
TCaptureForm* CaptureForm = nullptr;

void CreateForms()
{
    MainForm = new TMainForm;
    // The modal windows belong to the main window, so they stay above it, and
    // are handed over to it. They are made before its start-up, which may
    // play a file after a pause: made after it, they would hold up the
    // movie's first frame.
    URLForm = new TURLForm(MainForm->state(), MainForm);
    MainForm->attach(*URLForm);
    AboutForm = new TAboutForm(MainForm);
    MainForm->attach(*AboutForm);
    FullScreenForm = new TFullScreenForm(MainForm->state(), MainForm);
    MainForm->attach(*FullScreenForm);
    CaptureForm = new TCaptureForm(MainForm->state(), MainForm);
    MainForm->attach(*CaptureForm);
    MainForm->FormCreate(CommandLineArgument(1));
}

void DestroyForms()
{
    delete MainForm;
    MainForm = nullptr;
    URLForm = nullptr;
    AboutForm = nullptr;
    FullScreenForm = nullptr;
    CaptureForm = nullptr;
}
