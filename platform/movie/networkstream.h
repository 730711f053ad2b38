#pragma once

#include <QByteArray>

#include <memory>

class ByteRangeReader;
class NetworkFailureRelay;
struct mpv_handle;

// A movie as libmpv reads it through Korvalo's reader (a web server's, or a
// local file's, which waits at the end of a file that grows) rather than its
// own: `prefix` from memory (the FLV header, for a file played from a
// keyframe), then the file from `offset` on. A read that fails, other than
// by libmpv's cancelling it, is reported to `relay`.
struct NetworkStreamSource {
    std::shared_ptr<ByteRangeReader> reader;
    QByteArray prefix;
    qint64 offset = 0;
    std::shared_ptr<NetworkFailureRelay> relay;
};

// Registers Korvalo's protocol on a core before anything is loaded; false
// when libmpv refused it.
bool AddNetworkStreamProtocol(mpv_handle* mpv);

// The address that has libmpv read `source`, known until forgotten; a stream
// libmpv opened keeps what it reads, one still opening is cancelled. A server
// that answers no byte ranges gives a stream libmpv cannot seek in.
QByteArray NetworkStreamAddress(NetworkStreamSource source);
void ForgetNetworkStream(const QByteArray& address);
