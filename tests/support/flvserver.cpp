// A tiny HTTP server for the end-to-end runs: serves one file for every GET or
// HEAD on 127.0.0.1, with Content-Length and single "bytes=N-" / "bytes=N-M"
// ranges. Prints its port on the first line of stdout, then serves until killed.
//
//   korvalo_flvserver FILE [--hang]
//
// With --hang it accepts connections and never answers (a stalled server).

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: korvalo_flvserver FILE [--hang]\n");
        return 2;
    }
    const bool hang = arguments.contains(QStringLiteral("--hang"));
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
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &body] {
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                if (!request.contains("\r\n\r\n"))
                    return;
                socket->write(Response(request, body));
                socket->disconnectFromHost();
            });
        }
    });
    std::printf("%u\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}
