#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <mutex>

// What the streams of one HttpRangeReader share: the address, parsed once,
// and the file's size as the first answer gave it.
struct HttpSource {
    HttpSource(QUrl url, std::chrono::milliseconds stallTimeout) : url(std::move(url)), stallTimeout(stallTimeout) {}

    const QUrl url;
    const std::chrono::milliseconds stallTimeout;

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
    QString m_certificateReason;
};
