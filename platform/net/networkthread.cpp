#include "platform/net/networkthread.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace {

struct NetworkThread {
    std::mutex mutex;
    QThread* thread = nullptr;
    // Lives in the thread.
    QObject* context = nullptr;
};

// Never destroyed: streams may be closed by libmpv's threads after main().
NetworkThread& Network()
{
    static auto* network = new NetworkThread;
    return *network;
}

void StopNetworkThread()
{
    NetworkThread& network = Network();
    const std::lock_guard lock(network.mutex);
    if (!network.thread)
        return;
    network.thread->quit();
    // Aborting replies is quick; a thread that does not end is left to the process's end.
    network.thread->wait(2000);
    network.thread = nullptr;
    network.context = nullptr;
}

} // namespace

void OnNetworkThread(std::function<void()> work)
{
    NetworkThread& network = Network();
    const std::lock_guard lock(network.mutex);
    if (!QCoreApplication::instance())
        return;
    if (!network.thread) {
        static std::once_flag stopAtExit;
        std::call_once(stopAtExit, [] { qAddPostRoutine(StopNetworkThread); });
        network.thread = new QThread;
        network.thread->setObjectName(QStringLiteral("korvalo-network"));
        network.context = new QObject;
        network.context->moveToThread(network.thread);
        network.thread->start();
    }
    QMetaObject::invokeMethod(network.context, std::move(work), Qt::QueuedConnection);
}
