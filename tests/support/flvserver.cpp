// The tests' HTTP server as a program for the end-to-end runs: serves one
// file for every GET or HEAD on 127.0.0.1, with Content-Length and single
// byte ranges. Prints its port on the first line of stdout, then serves until killed.
//
//   korvalo_flvserver FILE [--hang | --drip | --endless | --slow-reload]
//
// With --hang it accepts connections and never answers (a stalled server);
// with --drip it answers but sends one byte of the file a second; with
// --endless it sends the file's tags again and again, their times running on,
// as a live stream that never ends, as fast as the client reads; with
// --slow-reload it answers a request for the rest of the file from a place
// past its start (a seek's reload) at once, but sends the body only 10 s later.

#include "support/testhttpserver.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: korvalo_flvserver FILE [--hang | --drip | --endless | --slow-reload]\n");
        return 2;
    }
    const bool hang = arguments.contains(QStringLiteral("--hang"));
    const bool drip = arguments.contains(QStringLiteral("--drip"));
    const bool endless = arguments.contains(QStringLiteral("--endless"));
    const bool slowReload = arguments.contains(QStringLiteral("--slow-reload"));
    QFile file(arguments.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments.at(1)));
        return 2;
    }
    const QByteArray body = file.readAll();

    TestHttpReply reply{.bodies = {body}, .keepAlive = false};
    if (hang) {
        reply.silent = true;
    } else if (drip) {
        reply = {.bodies = {body}, .ranges = TestHttpReply::Ranges::Ignore, .keepAlive = false, .dripBytes = 1};
    } else if (endless) {
        const FlvTags flv = SplitTags(body);
        reply = {.bodies = {flv.header},
                 .ranges = TestHttpReply::Ranges::Ignore,
                 .keepAlive = false,
                 .endless = [flv](qint64 round) { return Round(flv, quint32(round) * (flv.lastTime + 40)); }};
    }
    TestHttpServer server(reply);
    if (slowReload) {
        QObject::connect(&server, &TestHttpServer::requestReceived, &server, [&server, size = body.size()] {
            const QByteArray range = server.requests().last().range;
            const bool reload = range.startsWith("bytes=") && !range.startsWith("bytes=0-") && range.endsWith('-');
            server.reply().dripBytes = reload ? int(size) : 0;
            server.reply().dripMs = 10000;
        });
    }
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen\n");
        return 2;
    }
    std::printf("%u\n", server.port());
    std::fflush(stdout);
    return app.exec();
}
