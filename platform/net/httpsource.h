#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <mutex>
#include <optional>

class QNetworkAccessManager;

// What the streams of one HttpRangeReader share: the address, parsed once,
// the file's size as the first answer gave it, and the requests' manager.
struct HttpSource {
    HttpSource(QUrl url, std::chrono::milliseconds stallTimeout);
    ~HttpSource();
    HttpSource(const HttpSource&) = delete;
    HttpSource& operator=(const HttpSource&) = delete;

    // Redirects followed for one request; one more fails it.
    static constexpr int MostRedirects = 5;

    const QUrl url;
    const std::chrono::milliseconds stallTimeout;

    // Every request of the address goes through this one manager, on the
    // network thread only: its few connections to the server are reused, and
    // they end with the source, as does the manager's thread.
    QNetworkAccessManager* network();

    // Records the size an answer gives; false when an earlier one gave another.
    bool agreeOnSize(qint64 size)
    {
        const std::lock_guard lock(mutex);
        if (m_size < 0)
            m_size = size;
        return m_size == size;
    }
    qint64 size() const
    {
        const std::lock_guard lock(mutex);
        return m_size;
    }

    // Whether the server answers byte ranges, as its latest answer showed.
    void setRanges(bool ranges)
    {
        const std::lock_guard lock(mutex);
        m_ranges = ranges;
    }
    std::optional<bool> ranges() const
    {
        const std::lock_guard lock(mutex);
        return m_ranges;
    }

    // What is wrong with the server's certificate, in the movie's words.
    void setCertificateReason(const QString& reason)
    {
        const std::lock_guard lock(mutex);
        m_certificateReason = reason;
    }
    QString certificateReason() const
    {
        const std::lock_guard lock(mutex);
        return m_certificateReason;
    }

private:
    mutable std::mutex mutex;
    qint64 m_size = -1;
    std::optional<bool> m_ranges;
    QString m_certificateReason;
    QNetworkAccessManager* m_network = nullptr;
};
