// A tiny HTTP server for the end-to-end runs: serves one file for every GET or
// HEAD on 127.0.0.1, with Content-Length and single "bytes=N-" / "bytes=N-M"
// ranges. Prints its port on the first line of stdout, then serves until killed.
//
//   korvalo_flvserver FILE [--hang | --drip | --endless]
//
// With --hang it accepts connections and never answers (a stalled server);
// with --drip it answers but sends one byte of the file a second; with
// --endless it sends the file's tags again and again, their times running on,
// as a live stream that never ends, as fast as the client reads.

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QByteArray Response(const QByteArray& request, const QByteArray& body)
{
    const bool head = request.startsWith("HEAD ");
    qint64 first = 0;
    qint64 last = body.size() - 1;
    bool partial = false;
    static const QRegularExpression range(QStringLiteral("\\r\\nRange:\\s*bytes=(\\d+)-(\\d*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = range.match(QString::fromLatin1(request));
    if (match.hasMatch()) {
        first = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty())
            last = qMin(last, match.captured(2).toLongLong());
        partial = true;
    }
    if (partial && first >= body.size()) {
        return QByteArray("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */")
               + QByteArray::number(body.size()) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    const QByteArray part = body.mid(first, last - first + 1);
    QByteArray header = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    header += "Content-Type: video/x-flv\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
    header += "Content-Length: " + QByteArray::number(part.size()) + "\r\n";
    if (partial) {
        header += "Content-Range: bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
                  + QByteArray::number(body.size()) + "\r\n";
    }
    header += "\r\n";
    return head ? header : header + part;
}

// The FLV header and each tag, so a stream can repeat the tags with later times.
struct FlvTags {
    QByteArray header;
    QList<QByteArray> tags;
    quint32 lastTime = 0;
};

FlvTags SplitTags(const QByteArray& flv)
{
    FlvTags split;
    split.header = flv.left(13);
    for (qsizetype at = 13; at + 11 <= flv.size();) {
        const qsizetype size = (qsizetype(uchar(flv[at + 1])) << 16) | (uchar(flv[at + 2]) << 8) | uchar(flv[at + 3]);
        const QByteArray tag = flv.mid(at, 11 + size + 4);
        // onMetaData gives a duration, which a live stream does not have.
        if ((tag[0] & 0x1f) != 18)
            split.tags.append(tag);
        split.lastTime = qMax(split.lastTime, quint32((uchar(tag[7]) << 24) | (uchar(tag[4]) << 16)
                                                          | (uchar(tag[5]) << 8) | uchar(tag[6])));
        at += tag.size();
    }
    return split;
}

// One more round of the tags, their times moved on by offset milliseconds.
QByteArray Round(const FlvTags& flv, quint32 offset)
{
    QByteArray round;
    for (QByteArray tag : flv.tags) {
        const quint32 time = ((uchar(tag[7]) << 24) | (uchar(tag[4]) << 16) | (uchar(tag[5]) << 8) | uchar(tag[6])) + offset;
        tag[4] = char(time >> 16);
        tag[5] = char(time >> 8);
        tag[6] = char(time);
        tag[7] = char(time >> 24);
        round += tag;
    }
    return round;
}

void Drip(QTcpSocket* socket, const QByteArray& body)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n");
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, body, sent = qsizetype(0)]() mutable {
        if (sent < body.size())
            socket->write(body.mid(sent++, 1));
    });
    timer->start(1000);
}

void Stream(QTcpSocket* socket, const QByteArray& body)
{
    const FlvTags flv = SplitTags(body);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nConnection: close\r\n\r\n" + flv.header);
    auto round = std::make_shared<quint32>(0);
    auto more = [socket, flv, round] {
        while (socket->bytesToWrite() < 256 * 1024)
            socket->write(Round(flv, (*round)++ * (flv.lastTime + 40)));
    };
    more();
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: korvalo_flvserver FILE [--hang | --drip | --endless]\n");
        return 2;
    }
    const bool hang = arguments.contains(QStringLiteral("--hang"));
    const bool drip = arguments.contains(QStringLiteral("--drip"));
    const bool endless = arguments.contains(QStringLiteral("--endless"));
    QFile file(arguments.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments.at(1)));
        return 2;
    }
    const QByteArray body = file.readAll();

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 2;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (hang)
                continue;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &body, drip, endless] {
                if (socket->property("answered").toBool()) {
                    socket->readAll();
                    return;
                }
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                if (!request.contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                if (drip) {
                    Drip(socket, body);
                } else if (endless) {
                    Stream(socket, body);
                } else {
                    socket->write(Response(request, body));
                    socket->disconnectFromHost();
                }
            });
        }
    });
    std::printf("%u\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}
