#pragma once

#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

class FolderListing;
class QObject;

// Reads big folders to their end on a thread of its own, for one list of the
// folder pane. A newer read replaces an older one still under way: the older
// one's names never land. Destroying the worker stops its read and waits for
// its thread.
class BackgroundListing {
public:
    // Folders of more directory entries than this (of any kind) are left to
    // the worker; reading this many takes a few milliseconds.
    static constexpr qsizetype ReadAtOnceEntries = 4096;

    // Names land in receiver's thread, which owns the worker.
    explicit BackgroundListing(QObject* receiver);
    ~BackgroundListing();
    BackgroundListing(const BackgroundListing&) = delete;
    BackgroundListing& operator=(const BackgroundListing&) = delete;

    // Reads the rest of listing, then hands its sorted names to landed on the
    // receiver's thread, unless a newer read or stop() came first. A read
    // that fails part-way (a failing disk) lands the names it could read.
    void start(std::unique_ptr<FolderListing> listing, std::function<void(QStringList)> landed);
    void stop();
    // A read was started and its names have not landed yet.
    bool isReading() const { return m_reading != nullptr; }
    // Blocks until the thread has no read left: its names, if any, are then
    // posted but not landed. False when msecs ran out first.
    bool waitForThreadIdle(int msecs) { return m_pool.waitForDone(msecs); }

private:
    struct Reading;

    QObject* m_receiver;
    std::shared_ptr<Reading> m_reading;
    QThreadPool m_pool;
};
