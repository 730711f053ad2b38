#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Debian's nginx, run by a test on 127.0.0.1 from a folder of its own: it serves
// that folder over HTTP (with byte ranges, at an optional rate limit) and, when
// asked, an RTMP live application "live". Stopped when destroyed.
class NginxServer {
public:
    struct Options {
        int rateLimitKilobytes = 0; // 0: as fast as it can
        bool rtmp = false;
    };

    explicit NginxServer(const Options& options);
    ~NginxServer();

    // Empty when it runs; otherwise why it could not start.
    const QString& error() const { return m_error; }
    // Where the served files go.
    QString folder() const;
    QString httpUrl(const QString& name) const;
    QString rtmpUrl(const QString& stream) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_httpPort = 0;
    quint16 m_rtmpPort = 0;
    QString m_error;
};
