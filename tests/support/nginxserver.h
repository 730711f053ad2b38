#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Debian's nginx, run by a test on 127.0.0.1 from a folder of its own: it serves
// that folder over HTTP (with byte ranges, at an optional rate limit), over
// HTTPS too when given a certificate, and, when asked, RTMP: a live application
// "live" and an application "vod" playing the folder's files. Stopped when
// destroyed.
class NginxServer {
public:
    struct Options {
        int rateLimitKilobytes = 0; // 0: as fast as it can
        bool rtmp = false;
        // PEM files; both set: HTTPS as well, at the same rate limit.
        QString certificate = {};
        QString key = {};
    };

    explicit NginxServer(const Options& options);
    ~NginxServer();

    // Empty when it runs; otherwise why it could not start.
    const QString& error() const { return m_error; }
    // Where the served files go.
    QString folder() const;
    QString httpUrl(const QString& name) const;
    QString httpsUrl(const QString& name) const;
    QString rtmpUrl(const QString& stream) const;
    // A file of folder() played by the RTMP application "vod".
    QString rtmpVodUrl(const QString& name) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_httpPort = 0;
    quint16 m_httpsPort = 0;
    quint16 m_rtmpPort = 0;
    QString m_error;
};
