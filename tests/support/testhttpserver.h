#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <utility>

class QTcpSocket;

using TestHttpHeaders = QList<std::pair<QByteArray, QByteArray>>;
struct TestHttpRequest;

// How TestHttpServer answers a request. Set with designated initialisers, in
// the members' order (each has a default, so -Wextra lets the others out):
//   TestHttpServer server({.bodies = {bytes}, .ranges = TestHttpReply::Ranges::Ignore});
struct TestHttpReply {
    enum class Ranges {
        Honour, // "bytes=a-b", "a-", "-n": 206 with Content-Range; Accept-Ranges: bytes
        Ignore, // 200 with the whole body, no Accept-Ranges
        IgnoreAdvertised, // 200 with the whole body although Accept-Ranges: bytes is sent
        FromStartOnly, // as Honour for a range from 0; any other range gets 200 with the whole body
    };

    // The n-th request of the route gets bodies[n], the last one once they run
    // out: a file that changes between requests.
    QList<QByteArray> bodies = {};
    // When set, read at each request in place of bodies (404 if unreadable).
    QString file = {};
    // 0: 200, or 206 / 416 as the range asks; otherwise this status, whole body.
    int status = 0;
    QByteArray location = {}; // sent as Location when set: a redirect
    QByteArray contentType = "video/x-flv";
    TestHttpHeaders headers = {}; // sent as well
    Ranges ranges = Ranges::Honour;
    // When set, sent on a 206 in place of the true Content-Range.
    QByteArray contentRange = {};
    // false: no Content-Length; the body ends with the connection.
    bool contentLength = true;
    // Transfer-Encoding: chunked, no Content-Length: each piece sent is a
    // chunk, and the last (empty) chunk ends the body, the connection kept.
    bool chunked = false;
    // false: "Connection: close", closed once the body is out.
    bool keepAlive = true;
    // Reads the request and never answers, holding the connection.
    bool silent = false;
    // >= 0: the header and this many bytes of the body, then nothing more,
    // the connection held open.
    qint64 hangAfter = -1;
    // Set: the hangAfter of each request in its place (-1: no hang), so
    // answers to some requests stall and others do not.
    std::function<qint64(const TestHttpRequest&)> hangAfterFor = {};
    // >= 0: an answer whose body would carry the byte at this offset of the
    // file sends the bytes before it and closes the connection; only the
    // first closeTimes such answers of the route.
    qint64 closeAt = -1;
    int closeTimes = 1;
    // >= 0: the first closeTimes answers of the route longer than this send
    // this many bytes of their body and close the connection.
    qint64 closeEvery = -1;
    // > 0: the body dripMs apart in pieces of this many bytes, the first one
    // dripMs after the header.
    int dripBytes = 0;
    int dripMs = 1000;
    // Set: after the body, chunk(0), chunk(1), ... (never empty) for ever, as
    // fast as the client reads; no Content-Length, ranges ignored. With
    // chunked, an endless chunked body.
    std::function<QByteArray(qint64 round)> endless = {};

    // For endless: the same chunk again and again.
    static std::function<QByteArray(qint64)> Repeat(QByteArray chunk);
};

// A request as the server read it.
struct TestHttpRequest {
    QByteArray method;
    QByteArray target; // as sent, query included
    QByteArray range; // the Range header, empty without one
    TestHttpHeaders headers; // all of them, in order
    QByteArray body;

    QByteArray path() const; // target without its query
    QByteArray header(const QByteArray& name) const; // the first of that name, any case
};

// An HTTP/1.1 server for tests, on 127.0.0.1 and a free port, answering in
// the event loop of its thread. Every request is recorded. Its own reply
// answers any path that has no route.
class TestHttpServer : public QObject {
    Q_OBJECT

public:
    explicit TestHttpServer(TestHttpReply reply = {}, QObject* parent = nullptr);
    ~TestHttpServer() override;

    // Takes effect from the next request.
    TestHttpReply& reply() { return m_routes[QByteArray()].reply; }
    // Requests for exactly path (no query, leading "/" optional) get reply.
    void route(const QByteArray& path, TestHttpReply reply);

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_port; }
    QString url(const QString& path = QString()) const;
    // No new connections; the port is closed (port() and url() still name
    // it). Open connections stay.
    void close() { m_server.close(); }

    const QList<TestHttpRequest>& requests() const { return m_requests; }
    // Connections accepted so far.
    int connections() const { return m_connections; }
    // Connections open now: accepted and not yet closed by either side.
    int openConnections() const { return m_openConnections; }
    // Body bytes handed to the sockets, endless chunks included.
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }

signals:
    // Emitted once the request is in requests(), before it is answered.
    void requestReceived();

private:
    struct Route {
        TestHttpReply reply;
        int served = 0;
        int closed = 0;
    };
    class Connection;

    void accept();
    void readNext(Connection* connection);
    void answer(Connection* connection, const TestHttpRequest& request);
    void send(Connection* connection, qint64 most);
    Route& routeFor(const QByteArray& path);

    QTcpServer m_server;
    quint16 m_port = 0;
    QMap<QByteArray, Route> m_routes; // by path; "" is the server's own
    QList<TestHttpRequest> m_requests;
    int m_connections = 0;
    int m_openConnections = 0;
    qint64 m_bodyBytesSent = 0;
};
