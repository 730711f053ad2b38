#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

// Top-level windows a test leaves behind, open or not deleted. start() in
// init() before the fixture makes its windows; leaked() in cleanup() after the
// fixture has let go of them names every window made since that still exists.
class WindowLeakCheck {
public:
    void start();
    QString leaked() const;

private:
    QList<QPointer<QWidget>> m_before;
};
