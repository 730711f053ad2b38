#include "platform/net/httprangerequests.h"

#include "platform/net/httpanswer.h"
#include "platform/net/networkthread.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

#include <algorithm>
#include <optional>

namespace {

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

using State = StreamStatePtr;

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
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    answer.url = reply->url();
    if (reply->hasRawHeader("Location"))
        answer.location = reply->rawHeader("Location");
    answer.contentEncoding = reply->rawHeader("Content-Encoding");
    answer.contentRange = reply->rawHeader("Content-Range");
    bool sized = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&sized);
    if (sized)
        answer.contentLength = length;
    const HttpVerdict verdict = JudgeHttpAnswer(answer, state->next, hops, HttpSource::MostRedirects);
    switch (verdict.kind) {
    case HttpVerdict::Kind::Wait:
        return;
    case HttpVerdict::Kind::Redirect:
        // Followed here, the same range asked of the new address, rather than
        // by Qt, whose following of several redirects hands some bytes twice.
        Start(state, generation, state->next, true, verdict.redirect, hops + 1);
        return;
    case HttpVerdict::Kind::Fail:
        Fail(state, generation, verdict.failure, verdict.shownReason);
        return;
    case HttpVerdict::Kind::Take:
        break;
    }
    if (verdict.size >= 0 && !state->source->agreeOnSize(verdict.size)) {
        Fail(state, generation, QStringLiteral("the file's size changed"));
        return;
    }
    state->answerEnd = verdict.answerEnd;
    state->source->setRanges(verdict.ranges);
    const std::lock_guard lock(state->mutex);
    if (!Current(*state, generation))
        return;
    state->answered = true;
    state->ranges = verdict.ranges;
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
        const qint64 room = MostHeldBytes - state->heldBytes();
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

} // namespace

void PostRequest(const StreamStatePtr& state, quint64 generation, qint64 from)
{
    OnNetworkThread([state, generation, from] {
        Start(state, generation, from, false);
    });
}

void PostAbort(const StreamStatePtr& state)
{
    OnNetworkThread([state] { Abort(state); });
}

void PostPump(const StreamStatePtr& state, quint64 generation)
{
    OnNetworkThread([state, generation] {
        if (QNetworkReply* reply = state->reply)
            Pump(state, reply, generation);
    });
}
