#pragma once

class TAboutForm;
class TCaptureForm;
class TFullScreenForm;
class TMainForm;
class TURLForm;

// The program's five windows, each created once at start-up and living until
// the end; null before CreateForms and after DestroyForms.
extern TMainForm* MainForm;
extern TURLForm* URLForm;
extern TAboutForm* AboutForm;
extern TFullScreenForm* FullScreenForm;
extern TCaptureForm* CaptureForm;

// Creates the windows in their order; the main window runs FormCreate before
// the next one is made. An error raised here propagates to the caller.
void CreateForms();
void DestroyForms();
