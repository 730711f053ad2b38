#pragma once

#include <QString>

#include <functional>
#include <mutex>

// Carries a network source's failure from libmpv's threads to the movie that
// plays it, until the movie closes it: after close() returns, no report
// reaches the movie.
class NetworkFailureRelay {
public:
    // shownReason: words for the movie's message, or empty.
    using Report = std::function<void(const QString& shownReason)>;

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

private:
    std::mutex m_mutex;
    Report m_report;
};
