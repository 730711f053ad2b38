/*
 * Hands out streams over one web address, all built on the same HttpSource, so a size or range
 * support learned through one stream shows in the reader and in the others.
 */
#include "platform/net/httprangereader.h"

#include "platform/net/httprangestream.h"
#include "platform/net/httpsource.h"

bool HttpRangeReader::Applies(const QString& location)
{
    // A scheme alone is not enough: without a host there is no server to ask. A plain path has no
    // http scheme and is turned down.
    const QUrl url(location);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

HttpRangeReader::HttpRangeReader(const QString& location, std::chrono::milliseconds stallTimeout)
    : m_source(std::make_shared<HttpSource>(QUrl(location), stallTimeout))
{
}

HttpRangeReader::~HttpRangeReader() = default;

const QUrl& HttpRangeReader::url() const
{
    return m_source->url;
}

qint64 HttpRangeReader::size() const
{
    return m_source->size();
}

std::optional<bool> HttpRangeReader::honoursRanges() const
{
    return m_source->ranges();
}

std::unique_ptr<HttpRangeStream> HttpRangeReader::open(qint64 from, qint64 to) const
{
    // The stream takes its own share of the source, so it keeps the source alive even when the
    // reader goes first.
    return std::make_unique<HttpRangeStream>(m_source, from, to);
}

std::unique_ptr<ByteRangeStream> HttpRangeReader::openRange(qint64 from, qint64 to) const
{
    return open(from, to);
}
