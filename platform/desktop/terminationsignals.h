#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (the desktop session ending, a system shutting down), SIGINT (Ctrl+C
// in a terminal) and SIGHUP (the terminal closing) reach the program as a
// signal of the event loop instead of ending the process on the spot, so it can
// close as its user would. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received();

private:
    void drain();

    QSocketNotifier* m_notifier;
};
