#include "platform/movie/playersource.h"

#include "platform/base/filenamecodec.h"
#include "platform/base/isurl.h"
#include "platform/flv/flvkeyframefinder.h"
#include "platform/flv/localfilereader.h"
#include "platform/movie/networkfailurerelay.h"
#include "platform/movie/networkstream.h"
#include "platform/net/httprangereader.h"

#include <QUrl>

namespace {

// In a local FLV searched for keyframes, libmpv's own seek goes this far past
// what it has read: reading on that far costs less than loading the file
// from a keyframe, and lands where asked.
constexpr double OwnSeekReachSeconds = 10;

// The local file a location names, if it is one.
QString LocalPath(const QString& location)
{
    if (!IsUrl(location))
        return location;
    const QUrl url(location);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

PlayerSource::Reader PlayerSource::ReaderFor(const QString& location, MovieContainer container)
{
    if (HttpRangeReader::Applies(location))
        return Reader::WebServer;
    if (container == MovieContainer::Flv && !LocalPath(location).isEmpty())
        return Reader::LocalFile;
    return Reader::Libmpv;
}

PlayerSource::PlayerSource(QObject* parent) : QObject(parent) {}

PlayerSource::~PlayerSource()
{
    close();
}

void PlayerSource::open(const QString& location, MovieContainer container, std::chrono::milliseconds growthWait)
{
    m_location = location;
    m_readBy = ReaderFor(location, container);
    if (m_readBy == Reader::WebServer)
        m_reader = std::make_shared<HttpRangeReader>(location);
    else if (m_readBy == Reader::LocalFile)
        m_reader = std::make_shared<LocalFileReader>(EncodeFileName(LocalPath(location)), growthWait);
    if (!m_reader)
        return;
    // Reported from libmpv's threads, taken on this one; the relay is closed
    // before this goes.
    m_failures = std::make_shared<NetworkFailureRelay>([this](const QString& shownReason) {
        QMetaObject::invokeMethod(this, [this, shownReason] { emit readFailed(shownReason); }, Qt::QueuedConnection);
    });
}

bool PlayerSource::attach(mpv_handle* mpv)
{
    if (!m_reader || !AddNetworkStreamProtocol(mpv))
        return false;
    // A local file is read by libmpv itself from its start.
    if (m_readBy == Reader::WebServer)
        m_address = NetworkStreamAddress({m_reader, {}, 0, m_failures});
    return true;
}

QByteArray PlayerSource::address() const
{
    return m_address.isEmpty() ? EncodeFileName(m_location) : m_address;
}

QByteArray PlayerSource::firstBytes() const
{
    return m_failures ? m_failures->firstBytes() : QByteArray();
}

KeyframeSeek PlayerSource::startKeyframeFinder()
{
    if (m_readBy == Reader::LocalFile) {
        m_keyframeFinder = new FlvKeyframeFinder(m_reader, FlvKeyframeFinder::Source::LocalFile, this);
        return KeyframeSeek(m_keyframeFinder, OwnSeekReachSeconds);
    }
    m_keyframeFinder = new FlvKeyframeFinder(m_reader, this);
    return KeyframeSeek(m_keyframeFinder);
}

QByteArray PlayerSource::keyframeAddress(qint64 offset)
{
    ForgetNetworkStream(m_keyframeAddress);
    m_keyframeAddress = NetworkStreamAddress({m_reader, m_keyframeFinder->headerBytes(), offset, m_failures});
    return m_keyframeAddress;
}

void PlayerSource::close()
{
    if (m_failures)
        m_failures->close();
    ForgetNetworkStream(m_address);
    ForgetNetworkStream(m_keyframeAddress);
}
