#include "platform/net/httpsource.h"

#include <QNetworkAccessManager>

HttpSource::HttpSource(QUrl url, std::chrono::milliseconds stallTimeout)
    : url(std::move(url)), stallTimeout(stallTimeout)
{
}

HttpSource::~HttpSource()
{
    // On its own thread, and later: the last stream may let go of this source
    // from another thread, or inside a signal of one of the manager's replies.
    if (m_network)
        QMetaObject::invokeMethod(m_network, &QObject::deleteLater, Qt::QueuedConnection);
}

QNetworkAccessManager* HttpSource::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager;
    return m_network;
}
