#include "platform/desktop/terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler may do next to nothing safely: it only writes a byte into a
// pipe whose other end the event loop watches.
int WriteEnd = -1;

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(WriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    int ends[2];
    // Without a pipe the signals keep ending the process at once.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_notifier = nullptr;
        return;
    }
    WriteEnd = ends[1];
    m_notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Handled)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : Handled)
        ::sigaction(signal, &action, nullptr);
    ::close(WriteEnd);
    WriteEnd = -1;
    m_notifier->setEnabled(false);
    ::close(int(m_notifier->socket()));
}

void TerminationSignals::drain()
{
    char bytes[64];
    while (::read(int(m_notifier->socket()), bytes, sizeof bytes) > 0) {
    }
    emit received();
}
