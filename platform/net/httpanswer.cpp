/*
 * Judges a server's answer from its status and headers alone, and turns a Content-Range header
 * into numbers. JudgeHttpAnswer tries the cases in order: interim answer, redirect, compressed
 * body, 206, 200; whatever is left is refused with its status. No answer is remembered between
 * calls, so the caller brings the offset it asked for and counts its own redirects.
 */
#include "platform/net/httpanswer.h"

#include <QRegularExpression>

namespace {

bool IsHttpScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

HttpVerdict Verdict(HttpVerdict::Kind kind)
{
    HttpVerdict verdict;
    verdict.kind = kind;
    return verdict;
}

HttpVerdict Failure(const QString& failure)
{
    HttpVerdict verdict = Verdict(HttpVerdict::Kind::Fail);
    verdict.failure = failure;
    return verdict;
}

// "The server answered 404 Not Found.": the server's own words after the
// number, unless they are long or not plain text.
QString StatusReason(int status, const QString& phrase)
{
    // Printable ASCII, 1 to 40 characters, so an empty phrase also falls to the form with the
    // number alone.
    static const QRegularExpression plain(QStringLiteral("^[ -~]{1,40}$"));
    const QString words = phrase.trimmed();
    if (plain.match(words).hasMatch())
        return QStringLiteral("The server answered %1 %2.").arg(status).arg(words);
    return QStringLiteral("The server answered %1.").arg(status);
}

HttpVerdict Taken(qint64 answerEnd, qint64 size, bool ranges)
{
    HttpVerdict verdict = Verdict(HttpVerdict::Kind::Take);
    verdict.answerEnd = answerEnd;
    verdict.size = size;
    verdict.ranges = ranges;
    return verdict;
}

} // namespace

std::optional<ContentRange> ParseContentRange(const QByteArray& header)
{
    // Eighteen digits fit in a qint64, so toLongLong() cannot overflow; a longer number makes the
    // whole header count as unreadable.
    static const QRegularExpression pattern(QStringLiteral(R"(^bytes (\d{1,18})-(\d{1,18})/(\d{1,18}|\*)$)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range{match.captured(1).toLongLong(), match.captured(2).toLongLong(), -1};
    if (match.captured(3) != QLatin1String("*"))
        range.size = match.captured(3).toLongLong();
    // Both ends are inclusive: 0-99/100 passes, 0-99/99 does not, as byte 99 needs a size of at
    // least 100.
    if (range.last < range.first || (range.size >= 0 && range.last >= range.size))
        return std::nullopt;
    return range;
}

HttpVerdict JudgeHttpAnswer(const HttpAnswer& answer, qint64 from, int hops, int mostRedirects)
{
    const int status = answer.status;
    if (status >= 100 && status < 200)
        return Verdict(HttpVerdict::Kind::Wait);
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    // A redirect status without a Location is not followed; it goes on to the checks below and
    // fails there.
    if (redirect && answer.location) {
        // A relative Location takes its scheme and host from the address that answered, so the
        // scheme can only be checked after resolving.
        const QUrl target = answer.url.resolved(QUrl::fromEncoded(answer.location->trimmed()));
        if (!IsHttpScheme(target) || !target.isValid())
            return Failure(QStringLiteral("redirected to an address that is not http or https"));
        // With a limit of 5, an answer reached after 4 redirects is still followed; one reached
        // after 5 fails.
        if (hops >= mostRedirects)
            return Failure(QStringLiteral("too many redirects"));
        HttpVerdict verdict = Verdict(HttpVerdict::Kind::Redirect);
        verdict.redirect = target;
        return verdict;
    }
    const QByteArray encoding = answer.contentEncoding.trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return Failure(QStringLiteral("the server sent the file compressed"));
    if (status == 206) {
        const std::optional<ContentRange> range = ParseContentRange(answer.contentRange);
        if (!range || range->first != from)
            return Failure(QStringLiteral("the server sent other bytes than those asked for"));
        // The header's last byte is inclusive, the verdict's end is not: 100-199/5000 gives an end
        // of 200 and a size of 5000.
        return Taken(range->last + 1, range->size, true);
    }
    if (status == 200) {
        // The whole file is only the bytes asked for when they start at 0.
        if (from != 0)
            return Failure(QStringLiteral("the server sent the whole file for a part of it"));
        // A missing or negative length becomes -1. As the body starts at byte 0, its length is
        // both its end and the file's size.
        const qint64 length = answer.contentLength.value_or(-1) >= 0 ? *answer.contentLength : -1;
        return Taken(length, length, false);
    }
    HttpVerdict refused = Failure(QStringLiteral("the server answered %1").arg(status));
    refused.shownReason = StatusReason(status, answer.reasonPhrase);
    return refused;
}
