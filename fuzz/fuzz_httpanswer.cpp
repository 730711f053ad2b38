// A server's answer as any bytes: the first line the status and the request's
// offset and redirects so far, then header lines. Whatever the server claims,
// the verdict holds together: bytes are only taken from where they were
// asked, a redirect only goes to http or https within the limit, and every
// failure says why.

#include "fuzzcheck.h"
#include "platform/net/httpanswer.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> lines = bytes.split('\n');
    // "STATUS FROM HOPS"
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    HttpAnswer answer;
    answer.status = first.value(0).toInt();
    const qint64 from = std::max<qint64>(0, first.value(1).toLongLong());
    const int hops = std::clamp(first.value(2).toInt(), 0, 100);
    answer.url = QUrl(QStringLiteral("http://h/a/clip.flv"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1);
        if (name == "location")
            answer.location = value;
        else if (name == "content-encoding")
            answer.contentEncoding = value;
        else if (name == "content-range")
            answer.contentRange = value;
        else if (name == "content-length")
            answer.contentLength = value.trimmed().toLongLong();
    }
    constexpr int MostRedirects = 5;
    const HttpVerdict verdict = JudgeHttpAnswer(answer, from, hops, MostRedirects);
    const bool informational = answer.status >= 100 && answer.status < 200;
    FUZZ_CHECK((verdict.kind == HttpVerdict::Kind::Wait) == informational);
    switch (verdict.kind) {
    case HttpVerdict::Kind::Wait:
        break;
    case HttpVerdict::Kind::Redirect: {
        FUZZ_CHECK(hops < MostRedirects);
        FUZZ_CHECK(verdict.redirect.isValid());
        const QString scheme = verdict.redirect.scheme();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        break;
    }
    case HttpVerdict::Kind::Take:
        FUZZ_CHECK(answer.status == 200 || answer.status == 206);
        FUZZ_CHECK(verdict.ranges == (answer.status == 206));
        if (verdict.ranges) {
            // The bytes start where they were asked for and fit the size given.
            const std::optional<ContentRange> range = ParseContentRange(answer.contentRange);
            FUZZ_CHECK(range && range->first == from);
            FUZZ_CHECK(verdict.answerEnd > from);
            FUZZ_CHECK(verdict.size < 0 || verdict.answerEnd <= verdict.size);
        } else {
            FUZZ_CHECK(from == 0);
            FUZZ_CHECK(verdict.answerEnd >= -1 && verdict.answerEnd == verdict.size);
        }
        break;
    case HttpVerdict::Kind::Fail:
        FUZZ_CHECK(!verdict.failure.isEmpty());
        break;
    }
    return 0;
}
