#include "platform/net/httprangestream.h"

#include "platform/net/httprangereader.h"
#include "platform/net/httpsource.h"
#include "platform/net/networkthread.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// What a stream holds at most, beside what Qt holds for its reply.
constexpr qint64 MostHeld = 1024 * 1024;
constexpr qint64 ReplyBuffer = 256 * 1024;

// The words the movie's message gives for a certificate, as libmpv's own
// reads give them.
QString CertificateReason(const QList<QSslError>& errors)
{
    const bool otherHost = std::any_of(errors.begin(), errors.end(),
                                       [](const QSslError& error) { return error.error() == QSslError::HostNameMismatch; });
    const bool untrusted = std::any_of(errors.begin(), errors.end(),
                                       [](const QSslError& error) { return error.error() != QSslError::HostNameMismatch; });
    if (untrusted)
        return QStringLiteral("The server's certificate is not trusted.");
    return otherHost ? QStringLiteral("The server's certificate is for another host.") : QString();
}

// "The server answered 404 Not Found.": the server's own words after the
// number, unless they are long or not plain text.
QString StatusReason(int status, const QString& phrase)
{
    static const QRegularExpression plain(QStringLiteral("^[ -~]{1,40}$"));
    const QString words = phrase.trimmed();
    if (plain.match(words).hasMatch())
        return QStringLiteral("The server answered %1 %2.").arg(status).arg(words);
    return QStringLiteral("The server answered %1.").arg(status);
}

struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 size = -1; // "*": unknown
};

// "bytes 100-199/5000" or "bytes 100-199/*".
std::optional<ContentRange> ParseContentRange(const QByteArray& header)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^bytes (\d{1,18})-(\d{1,18})/(\d{1,18}|\*)$)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range{match.captured(1).toLongLong(), match.captured(2).toLongLong(), -1};
    if (match.captured(3) != QLatin1String("*"))
        range.size = match.captured(3).toLongLong();
    if (range.last < range.first || (range.size >= 0 && range.last >= range.size))
        return std::nullopt;
    return range;
}

bool IsHttpScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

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

namespace {

using State = std::shared_ptr<StreamState>;

// url: where a redirect sent the request; hops: redirects so far.
void Start(const State& state, quint64 generation, qint64 from, bool resumed,
           const QUrl& url = QUrl(), int hops = 0);

// Stops hearing the reply. Only our own connections go: cutting all of them
// (reply->disconnect()) would cut the one by which Qt aborts the request on
// its thread, and an aborted request would keep its connection for ever.
void StopListening(const State& state)
{
    for (const QMetaObject::Connection& connection : state->listening)
        QObject::disconnect(connection);
    state->listening.clear();
}

void Abort(const State& state)
{
    if (QNetworkReply* reply = state->reply) {
        // Aborting emits finished(), which is no answer; later, as this may
        // run inside one of the reply's own signals.
        StopListening(state);
        QMetaObject::invokeMethod(reply, [reply] {
            reply->abort();
            reply->deleteLater();
        }, Qt::QueuedConnection);
    }
    state->reply = nullptr;
}

// Under the lock: whether the answers of `generation` still count.
bool Current(const StreamState& state, quint64 generation)
{
    return state.generation == generation && !state.cancelled;
}

void Fail(const State& state, quint64 generation, const QString& failure, const QString& shown = QString())
{
    Abort(state);
    const std::lock_guard lock(state->mutex);
    if (!Current(*state, generation) || !state->failure.isEmpty())
        return;
    state->failure = failure;
    state->shownReason = shown;
    state->changed.notify_all();
}

void MarkEnded(const State& state, quint64 generation)
{
    Abort(state);
    const std::lock_guard lock(state->mutex);
    if (Current(*state, generation)) {
        state->ended = true;
        state->changed.notify_all();
    }
}

// Checks the server's answer to the range asked before any byte of it is taken.
void Judge(const State& state, QNetworkReply* reply, quint64 generation, int hops)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 100 && status < 200)
        return;
    if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && reply->hasRawHeader("Location")) {
        // Followed here, the same range asked of the new address, rather than
        // by Qt, whose following of several redirects hands some bytes twice.
        const QUrl target = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location").trimmed()));
        if (!IsHttpScheme(target) || !target.isValid())
            Fail(state, generation, QStringLiteral("redirected to an address that is not http or https"));
        else if (hops >= HttpRangeReader::MostRedirects)
            Fail(state, generation, QStringLiteral("too many redirects"));
        else
            Start(state, generation, state->next, true, target, hops + 1);
        return;
    }
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        Fail(state, generation, QStringLiteral("the server sent the file compressed"));
        return;
    }
    const qint64 from = state->next;
    bool ranges = false;
    if (status == 206) {
        const std::optional<ContentRange> range = ParseContentRange(reply->rawHeader("Content-Range"));
        if (!range || range->first != from) {
            Fail(state, generation, QStringLiteral("the server sent other bytes than those asked for"));
            return;
        }
        if (range->size >= 0 && !state->source->agreeOnSize(range->size)) {
            Fail(state, generation, QStringLiteral("the file's size changed"));
            return;
        }
        state->answerEnd = range->last + 1;
        ranges = true;
    } else if (status == 200) {
        // The whole file is only the bytes asked for when they start at 0.
        if (from != 0) {
            Fail(state, generation, QStringLiteral("the server sent the whole file for a part of it"));
            return;
        }
        bool sized = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&sized);
        if (sized && length >= 0 && !state->source->agreeOnSize(length)) {
            Fail(state, generation, QStringLiteral("the file's size changed"));
            return;
        }
        state->answerEnd = sized ? length : -1;
    } else {
        Fail(state, generation, QStringLiteral("the server answered %1").arg(status),
             StatusReason(status, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        return;
    }
    state->source->setRanges(ranges);
    const std::lock_guard lock(state->mutex);
    if (!Current(*state, generation))
        return;
    state->answered = true;
    state->ranges = ranges;
    state->changed.notify_all();
}

void Finish(const State& state, QNetworkReply* reply, quint64 generation);

// Moves what the reply holds into the stream, as far as there is room.
void Pump(const State& state, QNetworkReply* reply, quint64 generation)
{
    qint64 wantedEnd = -1;
    {
        const std::lock_guard lock(state->mutex);
        if (!Current(*state, generation) || !state->answered)
            return;
        wantedEnd = state->to;
        const qint64 room = MostHeld - state->heldBytes();
        qint64 take = std::min(room, reply->bytesAvailable());
        if (wantedEnd >= 0)
            take = std::min(take, wantedEnd - state->next);
        if (take > 0) {
            if (state->heldStart > state->held.size() / 2) {
                state->held.remove(0, state->heldStart);
                state->heldStart = 0;
            }
            const QByteArray bytes = reply->read(take);
            state->held += bytes;
            state->next += bytes.size();
            state->changed.notify_all();
        }
        state->pumpWanted = reply->bytesAvailable() > 0 && (wantedEnd < 0 || state->next < wantedEnd);
    }
    // A server that sends the whole file for bytes from 0 is read only as far as asked.
    if (wantedEnd >= 0 && state->next >= wantedEnd)
        MarkEnded(state, generation);
    else if (state->replyFinished && reply->bytesAvailable() == 0)
        Finish(state, reply, generation);
}

void Finish(const State& state, QNetworkReply* reply, quint64 generation)
{
    state->reply = nullptr;
    StopListening(state);
    reply->deleteLater();
    bool answered = false;
    qint64 to = -1;
    {
        const std::lock_guard lock(state->mutex);
        if (!Current(*state, generation))
            return;
        answered = state->answered;
        to = state->to;
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (!answered) {
        // Qt tells a certificate's faults to one of the requests that meet
        // them at once; the others share them.
        const QString tlsReason = !state->tlsReason.isEmpty() || error != QNetworkReply::SslHandshakeFailedError
                                      ? state->tlsReason
                                      : state->source->certificateReason();
        if (!tlsReason.isEmpty())
            Fail(state, generation, tlsReason, tlsReason);
        else if (error == QNetworkReply::TooManyRedirectsError)
            Fail(state, generation, QStringLiteral("too many redirects"));
        else if (error == QNetworkReply::ConnectionRefusedError)
            Fail(state, generation, reply->errorString(), QStringLiteral("Connection refused."));
        else if (error == QNetworkReply::HostNotFoundError)
            Fail(state, generation, reply->errorString(), QStringLiteral("Server not found."));
        else
            Fail(state, generation, reply->errorString());
        return;
    }
    const qint64 size = state->source->size();
    qint64 wantedEnd = to >= 0 && size >= 0 ? std::min(to, size) : std::max(to, size);
    if (wantedEnd < 0 && error == QNetworkReply::NoError)
        wantedEnd = state->next;
    if (state->next >= wantedEnd && wantedEnd >= 0) {
        MarkEnded(state, generation);
        return;
    }
    // Closed before the end: asked again once from where it stopped, and once
    // more each time that brought bytes, so a long pause on a server that
    // closes idle connections costs nothing.
    if (state->resumes >= 1 && state->next == state->resumedAt) {
        Fail(state, generation, QStringLiteral("the connection dropped twice"));
        return;
    }
    ++state->resumes;
    state->resumedAt = state->next;
    {
        const std::lock_guard lock(state->mutex);
        state->answered = false;
    }
    Start(state, generation, state->next, true);
}

void Start(const State& state, quint64 generation, qint64 from, bool resumed,
           const QUrl& url, int hops)
{
    Abort(state);
    qint64 to = -1;
    {
        const std::lock_guard lock(state->mutex);
        if (!Current(*state, generation))
            return;
        to = state->to;
    }
    state->next = from;
    state->answerEnd = -1;
    state->replyFinished = false;
    state->tlsReason.clear();
    if (!resumed) {
        state->resumes = 0;
        state->resumedAt = -1;
    }

    QNetworkRequest request(url.isEmpty() ? state->source->url : url);
    const QByteArray last = to >= 0 ? QByteArray::number(to - 1) : QByteArray();
    request.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-' + last);
    // Offsets are of the file as stored: nothing compressed on the way.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Korvalo"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Nothing is kept: every byte comes from the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // One request, one connection, as the server's answers are judged one by one.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The trust store libmpv is told to use, so both judge servers alike.
    if (const QString trustStore = qEnvironmentVariable("SSL_CERT_FILE"); !trustStore.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(trustStore));
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = state->source->network()->get(request);
    reply->setReadBufferSize(ReplyBuffer);
    state->reply = reply;
    // Connections of our own, to be cut without Qt's.
    const auto listen = [&state](const QMetaObject::Connection& connection) { state->listening.push_back(connection); };
    listen(QObject::connect(reply, &QNetworkReply::sslErrors, reply, [state](const QList<QSslError>& errors) {
        state->tlsReason = CertificateReason(errors);
        state->source->setCertificateReason(state->tlsReason);
    }));
    listen(QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state, reply, generation, hops] {
        bool answered = false;
        {
            const std::lock_guard lock(state->mutex);
            answered = state->answered;
        }
        if (!answered)
            Judge(state, reply, generation, hops);
    }));
    listen(QObject::connect(reply, &QNetworkReply::readyRead, reply,
                            [state, reply, generation] { Pump(state, reply, generation); }));
    listen(QObject::connect(reply, &QNetworkReply::finished, reply, [state, reply, generation] {
        state->replyFinished = true;
        bool answered = false;
        {
            const std::lock_guard lock(state->mutex);
            answered = state->answered;
        }
        if (answered)
            Pump(state, reply, generation);
        else
            Finish(state, reply, generation);
    }));
}

void PostStart(const State& state, quint64 generation, qint64 from)
{
    OnNetworkThread([state, generation, from] {
        Start(state, generation, from, false);
    });
}

void PostAbort(const State& state)
{
    OnNetworkThread([state] { Abort(state); });
}

} // namespace

HttpRangeStream::HttpRangeStream(std::shared_ptr<HttpSource> source, qint64 from, qint64 to)
    : m_state(std::make_shared<StreamState>(std::move(source)))
{
    m_state->position = from;
    m_state->to = to;
    if (to >= 0 && to <= from) {
        m_state->ended = true;
        return;
    }
    PostStart(m_state, 0, from);
}

HttpRangeStream::~HttpRangeStream()
{
    cancel();
}

qint64 HttpRangeStream::read(char* into, qint64 most)
{
    std::unique_lock lock(m_state->mutex);
    StreamState& state = *m_state;
    const bool came = state.changed.wait_for(lock, state.stall, [&] {
        return state.cancelled || !state.failure.isEmpty() || state.heldBytes() > 0 || state.ended;
    });
    if (state.cancelled)
        return -1;
    if (state.heldBytes() > 0) {
        const qint64 count = std::min(most, state.heldBytes());
        std::copy_n(state.held.constData() + state.heldStart, count, into);
        state.heldStart += count;
        state.position += count;
        if (state.pumpWanted && state.heldBytes() <= MostHeld / 2) {
            state.pumpWanted = false;
            const quint64 generation = state.generation;
            OnNetworkThread([state = m_state, generation] {
                if (QNetworkReply* reply = state->reply)
                    Pump(state, reply, generation);
            });
        }
        return count;
    }
    if (!state.failure.isEmpty())
        return -1;
    if (state.ended)
        return 0;
    if (!came) {
        state.failure = QStringLiteral("the server sent nothing for %1 s").arg(double(state.stall.count()) / 1000);
        state.shownReason = HttpRangeReader::StallReason(state.stall);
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
        state.shownReason = HttpRangeReader::StallReason(state.stall);
        lock.unlock();
        PostAbort(m_state);
        return false;
    }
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
    ++state.generation;
    state.held.clear();
    state.heldStart = 0;
    state.position = offset;
    state.answered = false;
    state.ended = false;
    state.pumpWanted = false;
    const qint64 size = state.source->size();
    if ((size >= 0 && offset >= size) || (state.to >= 0 && offset >= state.to)) {
        state.ended = true;
        lock.unlock();
        PostAbort(m_state);
        return true;
    }
    const quint64 generation = state.generation;
    lock.unlock();
    PostStart(m_state, generation, offset);
    return true;
}

qint64 HttpRangeStream::position() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->position;
}

qint64 HttpRangeStream::size() const
{
    return m_state->source->size();
}

bool HttpRangeStream::honoursRanges() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->answered && m_state->ranges;
}

void HttpRangeStream::cancel()
{
    {
        const std::lock_guard lock(m_state->mutex);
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
    m_state->stall = timeout;
}
