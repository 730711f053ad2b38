#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

// Top-level windows a test leaves behind, open or not deleted. start() in
// init() before the fixture makes its windows; QVERIFY(noneLeft()) in
// cleanup() after the fixture has let go of them: false, naming them in a
// warning, while a window made since still exists.
// Only a QApplication has windows: without one both fail the test, saying
// so, rather than find nothing.
class WindowLeakCheck {
public:
    void start();
    bool noneLeft() const;

private:
    QList<QPointer<QWidget>> m_before;
};
