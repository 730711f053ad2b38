#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <functional>
#include <mutex>

// Carries a network source's failure from libmpv's threads to the movie that
// plays it, until the movie closes it: after close() returns, no report
// reaches the movie. Keeps the file's first bytes as they are read, which
// tell a page or a playlist from a movie when libmpv recognises neither.
class NetworkFailureRelay {
public:
    // shownReason: words for the movie's message, or empty.
    using Report = std::function<void(const QString& shownReason)>;

    static constexpr qsizetype FirstBytesKept = 8;

    explicit NetworkFailureRelay(Report report) : m_report(std::move(report)) {}

    void report(const QString& shownReason)
    {
        const std::lock_guard lock(m_mutex);
        if (m_report)
            m_report(shownReason);
    }
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_report = nullptr;
    }

    // count bytes read from offset of the file.
    void noteRead(qint64 offset, const char* bytes, qint64 count)
    {
        const std::lock_guard lock(m_mutex);
        if (offset != m_firstBytes.size() || offset >= FirstBytesKept)
            return;
        m_firstBytes.append(bytes, qsizetype(std::min<qint64>(count, FirstBytesKept - offset)));
    }
    QByteArray firstBytes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_firstBytes;
    }

private:
    mutable std::mutex m_mutex;
    Report m_report;
    QByteArray m_firstBytes;
};
