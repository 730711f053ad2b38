/*
 * Checks how a server's status and headers are turned into a verdict: wait, take the body, follow
 * a redirect or fail. One table drives that judgement, a second the sentence shown to the watcher
 * on a refusal, and a third the parsing of Content-Range, on which the judgement of partial
 * answers depends. Answers are built by hand as plain values, so no server or connection is
 * involved. The data slots and their test slots must agree on column names and types, because
 * values are fetched by name.
 */
#include "platform/net/httpanswer.h"

#include <QtTest>

Q_DECLARE_METATYPE(HttpVerdict::Kind)

namespace {

// The limit handed to the judgement. With 5, an answer reached after 4 hops may still redirect,
// and one reached after 5 may not.
constexpr int MostRedirects = 5;
// The table's mark for a header the answer does not give.
const QByteArray None = "<none>";
// Marks a row without Content-Length. It is kept apart from -1, which the expected columns use for
// an end or size that is not known.
constexpr qint64 NoLength = -2;

} // namespace

// A server's status and headers, judged before any byte of the answer is taken.
class TestHttpAnswer : public QObject {
    Q_OBJECT

private slots:
    void judged_data();
    void judged();
    void refusalInWatchersWords_data();
    void refusalInWatchersWords();
    void contentRange_data();
    void contentRange();
};

// The columns from status to hops are the input, those from kind on the expected verdict. In rows
// that are not Take, the end, size and ranges values are fillers that the test does not compare.
void TestHttpAnswer::judged_data()
{
    using Kind = HttpVerdict::Kind;
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<int>("hops");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<qint64>("answerEnd");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("ranges");
    QTest::addColumn<QString>("failure");

    QTest::newRow("100 Continue: wait")
        << 100 << None << None << None << NoLength << qint64(0) << 0 << Kind::Wait << "" << qint64(-1) << qint64(-1) << false << "";
    // The header's last byte is inclusive but answerEnd is one past it: bytes 100-199 end at 200.
    // The size, 5000, comes from after the slash, not from the length of this part.
    QTest::newRow("206 the range asked")
        << 206 << None << None << QByteArray("bytes 100-199/5000") << qint64(100) << qint64(100) << 0 << Kind::Take << ""
        << qint64(200) << qint64(5000) << true << "";
    // An unknown total does not spoil the range: the end is still 99 + 1 = 100, and only the size
    // stays -1.
    QTest::newRow("206 of a size not given")
        << 206 << None << None << QByteArray("bytes 0-99/*") << NoLength << qint64(0) << 0 << Kind::Take << ""
        << qint64(100) << qint64(-1) << true << "";
    // The header is well formed, but it starts at 0 where 100 was asked for. Taking it would put
    // bytes in the wrong place.
    QTest::newRow("206 from another byte")
        << 206 << None << None << QByteArray("bytes 0-99/5000") << NoLength << qint64(100) << 0 << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "the server sent other bytes than those asked for";
    QTest::newRow("206 without Content-Range")
        << 206 << None << None << None << NoLength << qint64(0) << 0 << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "the server sent other bytes than those asked for";
    // A file of 5000 bytes ends at byte 4999, so a last byte of 5000 contradicts the size.
    QTest::newRow("206 past the size it gives")
        << 206 << None << None << QByteArray("bytes 0-5000/5000") << NoLength << qint64(0) << 0 << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "the server sent other bytes than those asked for";
    // Without a range, the end and the size both come from Content-Length, and the answer does not
    // count as honouring ranges.
    QTest::newRow("200 the whole file from 0")
        << 200 << None << None << None << qint64(5000) << qint64(0) << 0 << Kind::Take << ""
        << qint64(5000) << qint64(5000) << false << "";
    QTest::newRow("200 without a length")
        << 200 << None << None << None << NoLength << qint64(0) << 0 << Kind::Take << ""
        << qint64(-1) << qint64(-1) << false << "";
    // A 200 starts at byte 0, so it is refused when the read was to start at 100.
    QTest::newRow("200 the whole file for a part")
        << 200 << None << None << None << qint64(5000) << qint64(100) << 0 << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "the server sent the whole file for a part of it";
    QTest::newRow("302 to a relative address")
        << 302 << QByteArray(" ../b/c.flv?x=1 ") << None << None << NoLength << qint64(100) << 0 << Kind::Redirect
        << "http://h/b/c.flv?x=1" << qint64(-1) << qint64(-1) << false << "";
    QTest::newRow("308 the last redirect followed")
        << 308 << QByteArray("https://other/c.flv") << None << None << NoLength << qint64(0) << MostRedirects - 1
        << Kind::Redirect << "https://other/c.flv" << qint64(-1) << qint64(-1) << false << "";
    QTest::newRow("301 one redirect too many")
        << 301 << QByteArray("/c.flv") << None << None << NoLength << qint64(0) << MostRedirects << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "too many redirects";
    QTest::newRow("307 to another scheme")
        << 307 << QByteArray("file:///etc/passwd") << None << None << NoLength << qint64(0) << 0 << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "redirected to an address that is not http or https";
    // With nowhere to go, the redirect status is reported like any other refusal.
    QTest::newRow("302 without Location: a status")
        << 302 << None << None << None << NoLength << qint64(0) << 0 << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "the server answered 302";
    // The encoding is matched whatever its case and the spaces around it.
    QTest::newRow("compressed")
        << 200 << None << QByteArray(" GZip ") << None << qint64(50) << qint64(0) << 0 << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "the server sent the file compressed";
    QTest::newRow("identity is no compression")
        << 206 << None << QByteArray("identity") << QByteArray("bytes 0-9/10") << NoLength << qint64(0) << 0
        << Kind::Take << "" << qint64(10) << qint64(10) << true << "";
    QTest::newRow("404")
        << 404 << None << None << None << qint64(20) << qint64(0) << 0 << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "the server answered 404";
    // The size in this Content-Range does not rescue the answer; the status decides.
    QTest::newRow("416 for a range past the end")
        << 416 << None << None << QByteArray("bytes */5000") << NoLength << qint64(6000) << 0 << Kind::Fail << ""
        << qint64(-1) << qint64(-1) << false << "the server answered 416";
}

void TestHttpAnswer::judged()
{
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, range);
    QFETCH(qint64, length);
    QFETCH(qint64, from);
    QFETCH(int, hops);
    QFETCH(HttpVerdict::Kind, kind);
    QFETCH(QString, redirect);
    QFETCH(qint64, answerEnd);
    QFETCH(qint64, size);
    QFETCH(bool, ranges);
    QFETCH(QString, failure);

    HttpAnswer answer;
    answer.status = status;
    answer.url = QUrl(QStringLiteral("http://h/a/clip.flv"));
    // A marked header leaves its field as HttpAnswer sets it by default, so the judgement meets a
    // header that was not given rather than one with the mark as its value.
    if (location != None)
        answer.location = location;
    if (encoding != None)
        answer.contentEncoding = encoding;
    if (range != None)
        answer.contentRange = range;
    if (length != NoLength)
        answer.contentLength = length;
    const HttpVerdict verdict = JudgeHttpAnswer(answer, from, hops, MostRedirects);
    QCOMPARE(verdict.kind, kind);
    // Compared for every kind, so a verdict other than Fail must also leave the failure text
    // empty.
    QCOMPARE(verdict.failure, failure);
    QCOMPARE(verdict.redirect, redirect.isEmpty() ? QUrl() : QUrl(redirect));
    // End, size and ranges are checked only where the body is to be taken.
    if (kind == HttpVerdict::Kind::Take) {
        QCOMPARE(verdict.answerEnd, answerEnd);
        QCOMPARE(verdict.size, size);
        QCOMPARE(verdict.ranges, ranges);
    }
}

void TestHttpAnswer::refusalInWatchersWords_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("shown");
    QTest::newRow("404 with its words") << 404 << "Not Found" << "The server answered 404 Not Found.";
    // Padding is trimmed before the sentence is built, so there is neither a double space nor one
    // before the full stop.
    QTest::newRow("503, words padded") << 503 << " Service Unavailable " << "The server answered 503 Service Unavailable.";
    QTest::newRow("no words") << 500 << "" << "The server answered 500.";
    // A phrase of 41 characters is left out whole, not cut short; the status number remains.
    QTest::newRow("words too long to show") << 403 << QString(41, QLatin1Char('x')) << "The server answered 403.";
    // An escape character makes the whole phrase go, including the readable "Gone" before it.
    QTest::newRow("words not plain text") << 410 << "Gone\x1b[2J" << "The server answered 410.";
}

void TestHttpAnswer::refusalInWatchersWords()
{
    QFETCH(int, status);
    QFETCH(QString, phrase);
    QFETCH(QString, shown);
    HttpAnswer answer;
    answer.status = status;
    answer.reasonPhrase = phrase;
    answer.url = QUrl(QStringLiteral("http://h/a/clip.flv"));
    // Starting at 0 with no hops made, neither the range nor the redirect limit plays a part: the
    // status causes the refusal.
    const HttpVerdict verdict = JudgeHttpAnswer(answer, 0, 0, MostRedirects);
    QCOMPARE(verdict.kind, HttpVerdict::Kind::Fail);
    QCOMPARE(verdict.shownReason, shown);
}

// Rows marked invalid carry zeros for first, last and size, which are never compared.
void TestHttpAnswer::contentRange_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("size");
    QTest::newRow("sized") << QByteArray("bytes 5-9/10") << true << qint64(5) << qint64(9) << qint64(10);
    QTest::newRow("size unknown") << QByteArray("bytes 5-9/*") << true << qint64(5) << qint64(9) << qint64(-1);
    // The smallest range there is: first and last are the same byte, in a file of size 1.
    QTest::newRow("spaces around") << QByteArray("  bytes 0-0/1 ") << true << qint64(0) << qint64(0) << qint64(1);
    QTest::newRow("last before first") << QByteArray("bytes 9-5/10") << false << qint64(0) << qint64(0) << qint64(0);
    // The last byte must lie below the size: 10 bytes end at byte 9.
    QTest::newRow("last at the size") << QByteArray("bytes 0-10/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("another unit") << QByteArray("items 0-9/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("unsatisfied") << QByteArray("bytes */10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("negative") << QByteArray("bytes -1-9/10") << false << qint64(0) << qint64(0) << qint64(0);
    // 9999999999999999999 is above qint64's largest value, 9223372036854775807, so the header must
    // be refused rather than wrap to a wrong offset.
    QTest::newRow("19 digits, past qint64") << QByteArray("bytes 0-9999999999999999999/*") << false << qint64(0)
                                            << qint64(0) << qint64(0);
    // Eighteen nines still fit in qint64, so a long number is not refused for its length alone.
    QTest::newRow("18 digits") << QByteArray("bytes 0-999999999999999999/*") << true << qint64(0)
                               << qint64(999999999999999999) << qint64(-1);
    QTest::newRow("empty") << QByteArray() << false << qint64(0) << qint64(0) << qint64(0);
}

void TestHttpAnswer::contentRange()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, valid);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(qint64, size);
    const std::optional<ContentRange> range = ParseContentRange(header);
    QCOMPARE(range.has_value(), valid);
    // Stops here for a refused header: the optional is empty and must not be dereferenced below.
    if (!valid)
        return;
    QCOMPARE(range->first, first);
    QCOMPARE(range->last, last);
    QCOMPARE(range->size, size);
}

QTEST_GUILESS_MAIN(TestHttpAnswer)
#include "tst_httpanswer.moc"
