#pragma once

#include <QString>

// The address that has libmpv read an FLV on a web server from a keyframe on:
// FFmpeg's concat protocol joins a local copy of the file's header to the
// server's bytes from `offset` (its subfile protocol, read with a byte range
// request). Empty when the address or the path cannot be put in it without
// changing what it means, and for any `url` but http: FFmpeg's concat opens
// what it joins without the certificate checks an https movie is played with.
QString FlvSeekAddress(const QString& headerPath, const QString& url, qint64 offset);
// Whether FlvSeekAddress can make an address for `url` at all.
bool CanSeekFromKeyframe(const QString& url);

// The only protocols FFmpeg may use for that address, as libmpv's
// stream-lavf-o option wants them.
QString FlvSeekProtocols();
