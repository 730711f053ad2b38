#pragma once

#include "platform/net/httpsource.h"

#include <QByteArray>
#include <QMetaObject>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// What one HttpRangeStream shares between the thread that reads it and the
// network thread that asks the server for its bytes.

// What a stream holds at most, beside what Qt holds for its reply.
constexpr qint64 MostHeldBytes = 1024 * 1024;

struct StreamState {
    explicit StreamState(std::shared_ptr<HttpSource> source) : source(std::move(source)), stall(this->source->stallTimeout) {}

    const std::shared_ptr<HttpSource> source;

    // Shared with the reading thread, under the mutex.
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray held;
    qsizetype heldStart = 0;
    qint64 position = 0; // of the next byte read() gives
    qint64 to = -1;
    // Each request from a new place; answers to an older one are dropped.
    quint64 generation = 0;
    bool answered = false;
    bool ranges = false;
    bool ended = false;
    bool cancelled = false;
    // The network side left bytes in the reply for want of room.
    bool pumpWanted = false;
    QString failure;
    QString shownReason;
    std::chrono::milliseconds stall;

    qint64 heldBytes() const { return held.size() - heldStart; }

    // The network thread's own.
    QPointer<QNetworkReply> reply;
    // Ours to the reply's signals; the reply has Qt's own besides.
    std::vector<QMetaObject::Connection> listening;
    qint64 next = 0; // the file's offset of the next byte the server sends
    qint64 answerEnd = -1; // one past the last byte the answer brings; -1: unknown
    int resumes = 0;
    // Where the last resumed request started: one that brought bytes has
    // earned the next drop its own resume.
    qint64 resumedAt = -1;
    bool replyFinished = false;
    QString tlsReason;
};

using StreamStatePtr = std::shared_ptr<StreamState>;

// From any thread: asks for the file's bytes from `from` on, for the
// requests of `generation`; drops the request under way; moves what the
// reply holds into the stream, now that there is room.
void PostRequest(const StreamStatePtr& state, quint64 generation, qint64 from);
void PostAbort(const StreamStatePtr& state);
void PostPump(const StreamStatePtr& state, quint64 generation);
