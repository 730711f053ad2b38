/*
 * Gives a blocking reader the bytes that the network thread puts into a shared StreamState. Reads
 * wait on the state's condition variable, while requests, aborts and pumps are posted to the
 * network thread. A seek outside the held bytes starts a new generation, by which late answers to
 * the old request are told apart and dropped. Failure and cancellation are final: no method here
 * clears them.
 */
#include "platform/net/httprangestream.h"

#include "platform/net/httprangerequests.h"

#include <algorithm>

HttpRangeStream::HttpRangeStream(std::shared_ptr<HttpSource> source, qint64 from, qint64 to)
    : m_state(std::make_shared<StreamState>(std::move(source)))
{
    // No lock is needed yet, as no other thread knows the state before PostRequest.
    m_state->position = from;
    m_state->to = to;
    // An empty range, such as 500 to 500, ends without a request: reads give 0 and waitForAnswer()
    // succeeds.
    if (to >= 0 && to <= from) {
        m_state->ended = true;
        return;
    }
    PostRequest(m_state, 0, from);
}

HttpRangeStream::~HttpRangeStream()
{
    // Posted work holds its own share of the state, so the stream can go without waiting for the
    // network thread.
    cancel();
}

qint64 HttpRangeStream::read(char* into, qint64 most)
{
    std::unique_lock lock(m_state->mutex);
    StreamState& state = *m_state;
    // False only when the stall time ran out with none of these conditions met.
    const bool came = state.changed.wait_for(lock, state.stall, [&] {
        return state.cancelled || !state.failure.isEmpty() || state.heldBytes() > 0 || state.ended;
    });
    if (state.cancelled)
        return -1;
    // Held bytes go before failure and end, so what arrived before a dropped connection is still
    // delivered.
    if (state.heldBytes() > 0) {
        const qint64 count = std::min(most, state.heldBytes());
        std::copy_n(state.held.constData() + state.heldStart, count, into);
        state.heldStart += count;
        state.position += count;
        // Refilling waits until half the room is free, 512 KiB of 1 MiB, so small reads do not
        // each wake the network thread. Clearing the flag keeps the next read from posting again
        // before the pump has run.
        if (state.pumpWanted && state.heldBytes() <= MostHeldBytes / 2) {
            state.pumpWanted = false;
            PostPump(m_state, state.generation);
        }
        return count;
    }
    if (!state.failure.isEmpty())
        return -1;
    if (state.ended)
        return 0;
    if (!came) {
        state.failure = QStringLiteral("the server sent nothing for %1 s").arg(double(state.stall.count()) / 1000);
        state.shownReason = NothingArrivedReason(state.stall);
        state.changed.notify_all();
        lock.unlock();
        PostAbort(m_state);
    }
    return -1;
}

bool HttpRangeStream::waitForAnswer()
{
    std::unique_lock lock(m_state->mutex);
    StreamState& state = *m_state;
    const bool came = state.changed.wait_for(lock, state.stall, [&] {
        return state.cancelled || !state.failure.isEmpty() || state.answered || state.ended;
    });
    if (!came && state.failure.isEmpty()) {
        state.failure = QStringLiteral("the server sent nothing for %1 s").arg(double(state.stall.count()) / 1000);
        state.shownReason = NothingArrivedReason(state.stall);
        lock.unlock();
        PostAbort(m_state);
        return false;
    }
    // An ended stream counts as success even if no answer came, as for an empty range.
    return !state.cancelled && state.failure.isEmpty();
}

bool HttpRangeStream::seek(qint64 offset)
{
    std::unique_lock lock(m_state->mutex);
    StreamState& state = *m_state;
    if (state.cancelled || !state.failure.isEmpty() || offset < 0)
        return false;
    if (offset == state.position)
        return true;
    const qint64 ahead = offset - state.position;
    if (ahead > 0 && ahead <= state.heldBytes()) {
        state.heldStart += ahead;
        state.position = offset;
        return true;
    }
    // A server that sends only the whole file would have to send all of it
    // up to the place: the seek fails at once, the stream left where it was.
    if (state.answered && !state.ranges)
        return false;
    // Reached by any step back, even of one byte, and by jumps past the held bytes. Raising the
    // generation under the same lock that clears the buffer keeps bytes of the old request from
    // landing at the new position.
    ++state.generation;
    state.held.clear();
    state.heldStart = 0;
    state.position = offset;
    state.answered = false;
    state.ended = false;
    state.pumpWanted = false;
    const qint64 size = state.source->size();
    // With a size of 5000, a seek to 5000 succeeds and the next read gives 0; no request is made
    // for bytes that do not exist.
    if ((size >= 0 && offset >= size) || (state.to >= 0 && offset >= state.to)) {
        state.ended = true;
        lock.unlock();
        PostAbort(m_state);
        return true;
    }
    const quint64 generation = state.generation;
    lock.unlock();
    PostRequest(m_state, generation, offset);
    return true;
}

qint64 HttpRangeStream::position() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->position;
}

qint64 HttpRangeStream::size() const
{
    // Belongs to the shared source, so it may be known before this stream has its own answer.
    return m_state->source->size();
}

bool HttpRangeStream::honoursRanges() const
{
    const std::lock_guard lock(m_state->mutex);
    // False again after a seek that asks anew, until the new answer is judged.
    return m_state->answered && m_state->ranges;
}

void HttpRangeStream::cancel()
{
    {
        const std::lock_guard lock(m_state->mutex);
        // The destructor cancels too; after an earlier cancel() it has nothing left to post.
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        m_state->changed.notify_all();
    }
    PostAbort(m_state);
}

bool HttpRangeStream::isCancelled() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

QString HttpRangeStream::failure() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->failure;
}

QString HttpRangeStream::shownReason() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->shownReason;
}

void HttpRangeStream::setStallTimeout(std::chrono::milliseconds timeout)
{
    const std::lock_guard lock(m_state->mutex);
    // A wait already under way keeps its old limit; the next one takes the new.
    m_state->stall = timeout;
}
