#pragma once

#include "app/tmainform.h"
#include "support/recordingdialogs.h"
#include "support/windowleakcheck.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// A new temporary folder in folder; false, with the test failed saying why,
// when none could be made. Use as: if (!MakeTemporaryFolder(m_other)) return;
[[nodiscard]] bool MakeTemporaryFolder(std::unique_ptr<QTemporaryDir>& folder);

// What the program's widget tests stand on: a window leak check, dialogs that
// record every box, a temporary folder and the main window with AppPath in
// that folder. The test class derives from it; init() begins with
// startProgram(), which is false, the test failed saying why, when the set-up
// after it must not run; cleanup() ends with finishProgram().
// Form and Recorder are for tests that need a form or dialogs of their own.
template <class Form = TMainForm, class Recorder = RecordingDialogs>
class ProgramFixture {
protected:
    bool startProgram()
    {
        m_windows.start();
        if (QTest::currentTestFailed())
            return false;
        m_dialogs = std::make_unique<Recorder>();
        if (!MakeTemporaryFolder(m_dir))
            return false;
        m_form = std::make_unique<Form>();
        m_form->AppPath = m_dir->path() + "/";
        return true;
    }

    // Undoes startProgram() in one order, also after it stopped half-way:
    // the form goes while the dialogs still answer any box it shows,
    // afterForm runs (the test's own teardown that needs the form gone), the
    // folder goes once nothing writes into it, and the leak check comes last
    // so it sees every window the test or the form left.
    void finishProgram(const std::function<void()>& afterForm = {})
    {
        m_form.reset();
        if (afterForm)
            afterForm();
        m_dialogs.reset();
        m_dir.reset();
        QVERIFY(m_windows.noneLeft());
    }

    std::unique_ptr<Recorder> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form> m_form;

private:
    WindowLeakCheck m_windows;
};
