#include "platform/flv/flvkeyframefinder.h"

#include "platform/flv/flvseekaddress.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Metadata and codec configuration fit in this many bytes, unless the metadata
// carries a keyframe index, which makes this search needless.
constexpr qint64 HeaderRead = 32 * 1024;
// A search reading more than this, or taking longer, gives way to libmpv's own seek.
constexpr int MostReads = 8;
constexpr qint64 SearchTimeoutMs = 8000;
constexpr int RequestTimeoutMs = 5000;

// "bytes 100-199/5000": the first byte and the file's size.
std::optional<std::pair<qint64, qint64>> ContentRange(const QByteArray& header)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^bytes (\d+)-(\d+)/(\d+)$)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header.trimmed()));
    bool firstRead = false;
    bool sizeRead = false;
    const std::pair range(match.captured(1).toLongLong(&firstRead), match.captured(3).toLongLong(&sizeRead));
    // Numbers past 64 bits are no file's.
    if (!match.hasMatch() || !firstRead || !sizeRead)
        return std::nullopt;
    return range;
}

} // namespace

bool FlvKeyframeFinder::Applies(const QString& location)
{
    return CanSeekFromKeyframe(location);
}

FlvKeyframeFinder::FlvKeyframeFinder(const QString& url, QObject* parent)
    : QObject(parent)
    , m_url(url)
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Read now, while the movie starts, so that a seek waits for less.
    read(0, HeaderRead);
}

FlvKeyframeFinder::~FlvKeyframeFinder()
{
    abortRead();
}

double FlvKeyframeFinder::startSeconds() const
{
    return m_header ? m_header->firstTimeMs / 1000.0 : 0;
}

QString FlvKeyframeFinder::address(qint64 offset) const
{
    return m_headerFile ? FlvSeekAddress(m_headerFile->fileName(), m_url, offset) : QString();
}

void FlvKeyframeFinder::find(double seconds, double durationSeconds)
{
    cancel();
    // No length yet (or none libmpv could tell), or no time: libmpv seeks.
    if (!m_usable || !(durationSeconds > 0) || std::isinf(durationSeconds) || std::isnan(seconds)) {
        QTimer::singleShot(0, this, &FlvKeyframeFinder::fail);
        return;
    }
    // Past the longest FLV is past the end of this one.
    m_targetMs = std::llround(std::clamp(seconds, 0.0, FlvKeyframeSearch::LongestSeconds) * 1000);
    m_reads = 0;
    m_lastRead = {};
    m_searchTime.start();
    m_duration = durationSeconds;
    // Without the header, the search starts once it is read.
    if (m_header)
        startSearch();
}

void FlvKeyframeFinder::cancel()
{
    m_targetMs.reset();
    // The header is wanted whatever is sought.
    if (m_header)
        abortRead();
}

void FlvKeyframeFinder::abortRead()
{
    if (m_reply) {
        // Aborting emits finished(), which must not be taken for an answer.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void FlvKeyframeFinder::read(qint64 from, qint64 to)
{
    QNetworkRequest request{QUrl(m_url)};
    request.setRawHeader("Range", QStringLiteral("bytes=%1-%2").arg(from).arg(to - 1).toLatin1());
    // Offsets are of the file as stored: nothing compressed on the way.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(RequestTimeoutMs);
    // The trust store libmpv is told to use, so both judge the server alike.
    if (const QString trustStore = qEnvironmentVariable("SSL_CERT_FILE"); !trustStore.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(trustStore));
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    const qint64 wanted = to - from;
    // A server that ignores the range would send the whole file.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 206)
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, wanted](qint64 received) {
        if (received > wanted)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, from] {
        reply->deleteLater();
        handleReply(reply, from);
    });
}

void FlvKeyframeFinder::handleReply(QNetworkReply* reply, qint64 from)
{
    const auto range = ContentRange(reply->rawHeader("Content-Range"));
    const bool answered = reply->error() == QNetworkReply::NoError
                          && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 206 && range
                          && range->first == from && (m_fileSize < 0 || range->second == m_fileSize);
    if (!answered) {
        // The header decides whether searching can work at all; a later read
        // may just have met a bad moment.
        if (!m_header)
            m_usable = false;
        if (m_targetMs)
            fail();
        return;
    }
    const QByteArray bytes = reply->readAll();
    const bool headerRead = !m_header;
    if (headerRead) {
        m_fileSize = range->second;
        if (!takeHeader(bytes)) {
            m_usable = false;
            if (m_targetMs)
                fail();
            return;
        }
    }
    m_search->learn(ScanFlvTags(bytes, from));
    if (headerRead && m_targetMs)
        startSearch();
    else
        searchOn();
}

bool FlvKeyframeFinder::takeHeader(const QByteArray& bytes)
{
    std::optional<FlvHeader> header = ReadFlvHeader(bytes);
    if (!header || header->hasKeyframeIndex)
        return false;
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/korvalo-flvheader-XXXXXX.flv"));
    if (!file->open() || file->write(header->bytes) != header->bytes.size() || !file->flush())
        return false;
    m_headerFile = std::move(file);
    m_header = std::move(header);
    // An address that cannot be made safely is found out before any search.
    if (address(m_header->mediaOffset).isEmpty())
        return false;
    m_search = std::make_unique<FlvKeyframeSearch>(*m_header, m_fileSize);
    return true;
}

void FlvKeyframeFinder::startSearch()
{
    if (!m_search->setDuration(m_duration)) {
        // The server's size and the file's length together make no sense, so
        // no guess from them could: every seek is left to libmpv.
        m_usable = false;
        fail();
        return;
    }
    searchOn();
}

void FlvKeyframeFinder::searchOn()
{
    if (!m_targetMs)
        return;
    const qint64 targetMs = m_header->firstTimeMs + *m_targetMs;
    if (const std::optional<FlvTag> keyframe = m_search->keyframeFor(targetMs)) {
        m_targetMs.reset();
        emit found(keyframe->offset, (keyframe->timeMs - m_header->firstTimeMs) / 1000.0);
        return;
    }
    const FlvKeyframeSearch::Range next = m_search->nextRead(targetMs);
    const bool again = next.from == m_lastRead.from && next.to == m_lastRead.to;
    if (next.to <= next.from || again || ++m_reads > MostReads || m_searchTime.elapsed() > SearchTimeoutMs) {
        fail();
        return;
    }
    m_lastRead = next;
    read(next.from, next.to);
}

void FlvKeyframeFinder::fail()
{
    m_targetMs.reset();
    emit failed();
}
