#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// What a server's answer to a request for a file's bytes from an offset on
// says, read from its status and headers before any byte is taken. Pure: the
// stream that asked acts on it.
struct HttpAnswer {
    int status = 0;
    // The words the server put after the status ("Not Found").
    QString reasonPhrase;
    // The address that answered, for a relative Location.
    QUrl url;
    // Location, when the answer gives one.
    std::optional<QByteArray> location;
    QByteArray contentEncoding;
    QByteArray contentRange;
    // Content-Length, when the answer gives one.
    std::optional<qint64> contentLength;
};

struct HttpVerdict {
    enum class Kind {
        // 1xx: the answer is still to come.
        Wait,
        // Ask the same bytes of `redirect`.
        Redirect,
        // The answer brings the bytes asked for.
        Take,
        // The request fails with `failure`.
        Fail,
    };
    Kind kind = Kind::Fail;
    QUrl redirect;
    // Take: one past the last byte the answer brings, -1 when it does not say.
    qint64 answerEnd = -1;
    // Take: the whole file's size the answer gives, -1 when it gives none.
    qint64 size = -1;
    // Take: the answer is a byte range (206), so the server answers ranges.
    bool ranges = false;
    QString failure;
    // Fail: the failure in words for the person watching, when it has them.
    QString shownReason;
};

// The answer to a request for the bytes from `from` on, reached after
// `hops` redirects, of which at most `mostRedirects` are followed.
HttpVerdict JudgeHttpAnswer(const HttpAnswer& answer, qint64 from, int hops, int mostRedirects);

// "bytes 100-199/5000" or "bytes 100-199/*" (size -1); nothing for any other
// text or a range that cannot be.
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 size = -1;
};
std::optional<ContentRange> ParseContentRange(const QByteArray& header);
