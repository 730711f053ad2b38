/*
 * Carries a folder read to its end on a pool thread and brings the sorted names back as a queued
 * call to the receiver's thread. One shared token per read ties the steps together: start() makes
 * it current, stop() flags and drops it, and names land only while their token is still the
 * current one.
 */
#include "platform/folders/backgroundlisting.h"

#include "platform/base/apperror.h"
#include "platform/folders/folderlisting.h"

#include <QObject>

#include <atomic>

struct BackgroundListing::Reading {
    std::atomic_bool stop {false};
};

BackgroundListing::BackgroundListing(QObject* receiver) : m_receiver(receiver)
{
    m_pool.setMaxThreadCount(1);
}

BackgroundListing::~BackgroundListing()
{
    stop();
    m_pool.waitForDone();
}

void BackgroundListing::start(std::unique_ptr<FolderListing> listing, std::function<void(QStringList)> landed)
{
    stop();
    auto reading = std::make_shared<Reading>();
    m_reading = reading;
    std::shared_ptr<FolderListing> rest(std::move(listing));
    m_pool.start([this, reading, rest, landed = std::move(landed)] {
        try {
            if (!rest->read(-1, &reading->stop))
                return;
        } catch (const AppError&) {
            // The handler that asked has long ended: what was read is shown.
        }
        QStringList names = rest->sortedNames();
        if (reading->stop)
            return;
        // Posted to the receiver, which owns this worker: gone with it, the
        // event is dropped unrun.
        QMetaObject::invokeMethod(
            m_receiver,
            [this, reading, landed, names = std::move(names)]() mutable {
                // stop() or a newer start() may have come after the names were posted. Comparing
                // here, on the receiver's thread, catches that, and the pool thread never touches
                // m_reading.
                if (reading != m_reading)
                    return;
                // Cleared first, so that landed already sees isReading() false and may start
                // another read.
                m_reading.reset();
                landed(std::move(names));
            },
            Qt::QueuedConnection);
    });
}

void BackgroundListing::stop()
{
    if (m_reading)
        m_reading->stop = true;
    m_reading.reset();
}
