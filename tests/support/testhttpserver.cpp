/*
 * Serves scripted HTTP/1.1 answers on a loopback port, driven by socket signals and timers.
 * accept() gives a socket its Connection, readNext() cuts one whole request from the input,
 * answer() picks the route, writes the head and sets the limits, and send() feeds out the body. A
 * connection's phase lets one request be answered at a time, while input that comes early waits.
 * Routes count what they have served and cut off across all connections, so an answer can depend
 * on the requests before it.
 */
#include "testhttpserver.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace {

// Never more than this waits in a socket's buffer, so an endless body is made
// only as fast as the client reads it.
constexpr qint64 BufferedMost = 256 * 1024;
// The most body taken for one write, and so the largest chunk, except in a drip, which sets its
// own size.
constexpr qint64 Piece = 64 * 1024;

// A status not listed gets a placeholder word, so a reply can use other numbers too.
QByteArray Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

struct Span {
    qint64 first = 0;
    // Inclusive, as in the header, so the length is last - first + 1.
    qint64 last = -1;
    bool satisfiable = false;
};

// The one range a Range header asks of size bytes; none for a header a server
// ignores (another unit, several ranges, first after last).
std::optional<Span> RangeOf(const QByteArray& header, qint64 size)
{
    // Takes "bytes=5-9", "bytes=5-" and "bytes=-5"; a comma does not match, which rules out
    // several ranges. A bare "bytes=-" does match and is turned away just below.
    static const QRegularExpression single(QStringLiteral("^\\s*bytes\\s*=\\s*(\\d*)\\s*-\\s*(\\d*)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = single.match(QString::fromLatin1(header));
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return std::nullopt;
    Span span;
    if (match.captured(1).isEmpty()) {
        // The last bytes of the body: "bytes=-500" of 2000 gives 1500 to 1999. A suffix longer
        // than the body starts at 0, and a suffix of 0 cannot be satisfied.
        const qint64 suffix = match.captured(2).toLongLong();
        span.first = qMax<qint64>(0, size - suffix);
        span.last = size - 1;
        span.satisfiable = suffix > 0 && size > 0;
        return span;
    }
    span.first = match.captured(1).toLongLong();
    // An end past the body is cut back: "bytes=100-9999" of 2000 ends at 1999.
    span.last = match.captured(2).isEmpty() ? size - 1 : qMin(size - 1, match.captured(2).toLongLong());
    // Compares the end as written, not as cut back: "bytes=3000-4000" of 2000 must stay a range
    // that cannot be satisfied, not one that is ignored.
    if (!match.captured(2).isEmpty() && match.captured(2).toLongLong() < span.first)
        return std::nullopt;
    span.satisfiable = span.first < size;
    return span;
}

std::optional<TestHttpRequest> ParseHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    // Method, target and version, with single spaces between them.
    if (start.size() != 3)
        return std::nullopt;
    TestHttpRequest request;
    request.method = start[0];
    request.target = start[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Splits at the first colon, so a value may hold more. Lines with no colon or no name are
        // dropped.
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    request.range = request.header("Range");
    return request;
}

// Lets routes be given with or without the slash. An empty path becomes "/", so route() cannot
// replace the default reply, which is kept under the empty key.
QByteArray NormalPath(const QByteArray& path)
{
    return path.startsWith('/') ? path : '/' + path;
}

} // namespace

// Ignores the round number and gives the same chunk each time, for a body that never ends.
std::function<QByteArray(qint64)> TestHttpReply::Repeat(QByteArray chunk)
{
    return [chunk = std::move(chunk)](qint64) { return chunk; };
}

QByteArray TestHttpRequest::path() const
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

// The first match wins. A missing header and an empty one both give an empty value.
QByteArray TestHttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// One client's connection: what it sent that is not read yet, and the answer
// being sent. Lives as long as its socket.
class TestHttpServer::Connection : public QObject {
public:
    // Reading waits for a request and Sending has a body going out. In Holding nothing more is
    // parsed, whether the connection hangs or is closing.
    enum class Phase { Reading, Sending, Holding };

    explicit Connection(QTcpSocket* socket) : QObject(socket), socket(socket) {}

    // Up to most more bytes of the body; empty once it is all out or the
    // hang is reached.
    QByteArray take(qint64 most)
    {
        // The fixed body goes out first; rounds are made one at a time, each when the one before
        // is used up.
        if (pending.isEmpty() && endless)
            pending = endless(round++);
        // With a limit of 100 and 90 sent, at most 10 bytes more are given.
        if (limit >= 0)
            most = qMin(most, limit - sent);
        QByteArray piece = pending.left(most);
        pending.remove(0, piece.size());
        sent += piece.size();
        return piece;
    }
    // A body that ends short of the limit counts as a hang too, so the connection is held rather
    // than closed or used again.
    bool hangReached() const { return limit >= 0 && (sent >= limit || (pending.isEmpty() && !endless)); }
    bool bodyOut() const { return pending.isEmpty() && !endless; }

    QTcpSocket* socket;
    QByteArray input;
    Phase phase = Phase::Reading;
    QByteArray pending;
    std::function<QByteArray(qint64)> endless;
    qint64 round = 0;
    qint64 sent = 0;
    // Body bytes until the hang or the cut; -1 for no limit.
    qint64 limit = -1;
    // At the limit the connection is closed rather than held.
    bool dropAtLimit = false;
    bool close = false;
    bool chunked = false;
    // Null unless a drip is under way; while it is set, only the timer sends.
    QTimer* drip = nullptr;
    int dripBytes = 0;
};

TestHttpServer::TestHttpServer(TestHttpReply reply, QObject* parent) : QObject(parent)
{
    // The empty key holds the reply for paths without a route of their own.
    m_routes[QByteArray()].reply = std::move(reply);
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::accept);
    if (m_server.listen(QHostAddress::LocalHost))
        m_port = m_server.serverPort();
}

TestHttpServer::~TestHttpServer()
{
    // Sockets go first, before the routes their handlers read.
    m_server.close();
    // The sockets are children of m_server. Deleting one that is still connected can emit
    // disconnected, so its handlers are cut off first.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        delete socket;
    }
}

void TestHttpServer::route(const QByteArray& path, TestHttpReply reply)
{
    // Setting a path again replaces its reply and starts its counts afresh.
    m_routes[NormalPath(path)] = Route{std::move(reply), 0};
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port())
           + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

// Looks up with find(), so an unknown path adds no entry. Such paths share the default route and
// its counts.
TestHttpServer::Route& TestHttpServer::routeFor(const QByteArray& path)
{
    const auto found = m_routes.find(path);
    return found != m_routes.end() ? *found : m_routes[QByteArray()];
}

void TestHttpServer::accept()
{
    // One signal may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        ++m_openConnections;
        auto* connection = new Connection(socket);
        connect(socket, &QTcpSocket::disconnected, this, [this] { --m_openConnections; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Input is gathered in every phase but parsed only in Reading, so an early request waits
        // for the answer before it.
        connect(socket, &QTcpSocket::readyRead, connection, [this, connection] {
            connection->input += connection->socket->readAll();
            if (connection->phase == Connection::Phase::Reading)
                readNext(connection);
        });
        // Tops the buffer up as the client drains it, which carries a long body onward after the
        // first send().
        connect(socket, &QTcpSocket::bytesWritten, connection, [this, connection] {
            if (connection->phase == Connection::Phase::Sending && !connection->drip)
                send(connection, BufferedMost);
        });
    }
}

void TestHttpServer::readNext(Connection* connection)
{
    const qsizetype end = connection->input.indexOf("\r\n\r\n");
    // The head may come in pieces; the next readyRead tries again.
    if (end < 0)
        return;
    std::optional<TestHttpRequest> request = ParseHead(connection->input.left(end));
    if (!request) {
        connection->phase = Connection::Phase::Holding;
        connection->socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        connection->socket->disconnectFromHost();
        return;
    }
    // Without the header this is 0, and the request ends at its blank line. The 4 below is the
    // length of that blank line's marker.
    const qint64 length = request->header("Content-Length").toLongLong();
    if (connection->input.size() < end + 4 + length)
        return;
    request->body = connection->input.mid(end + 4, length);
    // What is left may already be the start of the next request.
    connection->input.remove(0, end + 4 + length);
    m_requests.append(*request);
    connection->phase = Connection::Phase::Sending;
    // Emitted after the request is stored and before the reply is looked up, so a directly
    // connected handler can read the request and still change the reply to it.
    emit requestReceived();
    answer(connection, *request);
}

void TestHttpServer::answer(Connection* connection, const TestHttpRequest& request)
{
    Route& route = routeFor(request.path());
    const TestHttpReply reply = route.reply;
    // Silent answers count as served too.
    const int index = route.served++;
    if (reply.silent) {
        connection->phase = Connection::Phase::Holding;
        return;
    }

    int status = reply.status;
    QByteArray body;
    if (!reply.file.isEmpty()) {
        QFile file(reply.file);
        // The file is read anew for each request. One that cannot be opened gives 404, which also
        // keeps the range handling below out of it.
        if (file.open(QIODevice::ReadOnly))
            body = file.readAll();
        else
            status = 404;
    } else if (!reply.bodies.isEmpty()) {
        // The last body repeats: with two bodies, the third request gets the second again.
        body = reply.bodies.at(qMin<qsizetype>(index, reply.bodies.size() - 1));
    }

    QByteArray contentRange;
    qint64 bodyOffset = 0; // of the file, where the body sent starts
    // A status of 0 leaves the choice to the server: 200, 206 or 416. A fixed status sends the
    // whole body and ignores Range.
    if (status == 0) {
        status = 200;
        const qint64 size = body.size();
        std::optional<Span> span = (reply.ranges == TestHttpReply::Ranges::Honour
                                    || reply.ranges == TestHttpReply::Ranges::FromStartOnly)
                                           && !reply.endless
                                       ? RangeOf(request.range, size)
                                       : std::nullopt;
        // A range from a later place is dropped, so the client gets the whole body with 200.
        if (span && reply.ranges == TestHttpReply::Ranges::FromStartOnly && span->first != 0)
            span.reset();
        if (span && span->satisfiable) {
            status = 206;
            bodyOffset = span->first;
            body = body.mid(span->first, span->last - span->first + 1);
            // The reply's own text wins, so a test can send a Content-Range that does not match
            // the body.
            contentRange = reply.contentRange.isEmpty() ? "bytes " + QByteArray::number(span->first) + '-'
                                                              + QByteArray::number(span->last) + '/'
                                                              + QByteArray::number(size)
                                                        : reply.contentRange;
        } else if (span) {
            status = 416;
            body.clear();
            contentRange = "bytes */" + QByteArray::number(size);
        }
    }

    const bool sized = reply.contentLength && !reply.endless && !reply.chunked;
    const bool closeAsked = !reply.keepAlive || request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    if (reply.ranges != TestHttpReply::Ranges::Ignore)
        head += "Accept-Ranges: bytes\r\n";
    if (!contentRange.isEmpty())
        head += "Content-Range: " + contentRange + "\r\n";
    // For HEAD too this is the size GET would send, as the body is only dropped further down.
    if (sized)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (reply.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    if (closeAsked)
        head += "Connection: close\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    connection->socket->write(head);

    const bool headOnly = request.method == "HEAD";
    connection->pending = headOnly ? QByteArray() : body;
    connection->endless = headOnly || status == 416 ? nullptr : reply.endless;
    connection->round = 0;
    connection->sent = 0;
    // The function, when set, decides for each request and overrides the fixed number.
    connection->limit = headOnly ? -1 : reply.hangAfterFor ? reply.hangAfterFor(request) : reply.hangAfter;
    connection->dropAtLimit = false;
    // closeAt is a place in the file, not in the bytes sent. With closeAt 600, a range from 400 is
    // cut after 200 bytes, and one from 700 is not cut here. The count is the route's, so
    // reconnecting does not reset it.
    if (!headOnly && reply.closeAt >= bodyOffset && reply.closeAt < bodyOffset + body.size()
        && route.closed < reply.closeTimes) {
        ++route.closed;
        connection->limit = reply.closeAt - bodyOffset;
        connection->dropAtLimit = true;
    } else if (!headOnly && reply.closeEvery >= 0 && body.size() > reply.closeEvery && route.closed < reply.closeTimes) {
        // Cuts only a body longer than closeEvery. With 1000 bytes, closeEvery 400 and closeTimes
        // at least 2, a client resuming by ranges gets 400, 400 and then the last 200 with a
        // normal end.
        ++route.closed;
        connection->limit = reply.closeEvery;
        connection->dropAtLimit = true;
    }
    // Without a length or chunks, only the end of the connection ends the body.
    connection->chunked = reply.chunked && !headOnly;
    connection->close = closeAsked || (!sized && !connection->chunked && !headOnly);
    connection->dripBytes = headOnly ? 0 : reply.dripBytes;
    // The first piece goes out only after dripMs; until then the client has the head alone.
    if (connection->dripBytes > 0) {
        connection->drip = new QTimer(connection);
        connect(connection->drip, &QTimer::timeout, connection,
                [this, connection] { send(connection, connection->dripBytes); });
        connection->drip->start(reply.dripMs);
        return;
    }
    send(connection, BufferedMost);
}

// Sends up to most bytes more of the answer (for a drip, one piece), and ends
// it when its body is out: holds the connection at a hang, else closes it or
// reads the next request.
void TestHttpServer::send(Connection* connection, qint64 most)
{
    QTcpSocket* socket = connection->socket;
    // The client may have left, or the socket may be closing, when a timer or signal comes.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    const bool drip = connection->drip != nullptr;
    while (!connection->hangReached() && !connection->bodyOut()
           && (drip || socket->bytesToWrite() < BufferedMost)) {
        const QByteArray piece = connection->take(drip ? most : qMin(most, Piece));
        if (piece.isEmpty())
            break;
        // A chunk's size is written in hex: 20 bytes are announced as 14.
        if (connection->chunked)
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
        m_bodyBytesSent += piece.size();
        if (drip)
            break;
    }
    // Checked before the end of the body, as both can hold at once: a limit equal to the body's
    // length still hangs. No closing chunk is sent here, so a chunked body stays visibly
    // unfinished.
    if (connection->hangReached()) {
        connection->phase = Connection::Phase::Holding;
        // Closes only after the bytes already written have gone out, so the client gets exactly
        // the limit.
        if (connection->dropAtLimit)
            socket->disconnectFromHost();
    } else if (connection->bodyOut()) {
        if (connection->chunked)
            socket->write("0\r\n\r\n");
        if (connection->drip) {
            // Its own timeout may be what runs now.
            connection->drip->stop();
            connection->drip->deleteLater();
            connection->drip = nullptr;
        }
        if (connection->close) {
            // Keeps requests that arrive during the close from being answered.
            connection->phase = Connection::Phase::Holding;
            socket->disconnectFromHost();
        } else {
            // A request already in the input brings no new readyRead, so readNext() must be called
            // for it. The phase is checked again then, since fresh input may have started the next
            // answer meanwhile.
            connection->phase = Connection::Phase::Reading;
            // Later, not inside this answer: a pipelined request comes next.
            QTimer::singleShot(0, connection, [this, connection] {
                if (connection->phase == Connection::Phase::Reading)
                    readNext(connection);
            });
        }
    }
}
