/*
 * Writes an nginx configuration into a temporary folder, starts nginx on it as a child process and
 * returns from the constructor once the ports asked for accept connections. A failure on the way
 * leaves its reason in m_error, and the destructor copes with however far the constructor came.
 * The ports are picked first, as both the configuration and the URLs are made from them.
 */
#include "support/nginxserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QString RtmpModule = QStringLiteral("/usr/lib/nginx/modules/ngx_rtmp_module.so");

// listen() without a port lets the system pick one; the probe closes on return, which frees the
// number for nginx to bind.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool Accepts(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

} // namespace

NginxServer::NginxServer(const Options& options)
{
    // One mkpath() makes both www, the served root, and the temp folder in it.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("www/temp"))) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    m_httpPort = FreePort();
    // 0 stands for a service that was not asked for.
    m_rtmpPort = options.rtmp ? FreePort() : 0;
    const bool https = !options.certificate.isEmpty() && !options.key.isEmpty();
    m_httpsPort = https ? FreePort() : 0;

    const QString base = m_dir.path();
    // One process, as the test's own user, so it reads the test's files.
    QString config = QStringLiteral("daemon off;\nmaster_process off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n").arg(base);
    // nginx wants load_module in the main context, ahead of the blocks that follow.
    if (options.rtmp)
        config += QStringLiteral("load_module %1;\n").arg(RtmpModule);
    config += QStringLiteral("events {}\nhttp {\n  access_log off;\n");
    // The packaged defaults for these folders may lie where an ordinary user cannot write, and
    // nginx creates them at start, even for modules not used here.
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        config += QStringLiteral("  %1_temp_path %2/www/temp;\n").arg(QLatin1String(temp), base);
    // A limit of 100 gives " limit_rate 100k;", which nginx applies to each connection by itself.
    const QString rate = options.rateLimitKilobytes > 0 ? QStringLiteral(" limit_rate %1k;").arg(options.rateLimitKilobytes)
                                                        : QString();
    // The port fills %1 first. The arg() with two strings then fills %2 and %3 in one pass, so a
    // percent sign in the folder's path is not taken for another marker.
    config += QStringLiteral("  types { video/x-flv flv; video/mp4 mp4 f4v; }\n"
                             "  server { listen 127.0.0.1:%1; root %2/www;%3 }\n")
                  .arg(m_httpPort)
                  .arg(base, rate);
    if (https)
        config += QStringLiteral("  server { listen 127.0.0.1:%1 ssl; root %2/www;%3\n"
                                 "    ssl_certificate %4; ssl_certificate_key %5; }\n")
                      .arg(m_httpsPort)
                      .arg(base, rate, options.certificate, options.key);
    config += QStringLiteral("}\n");
    // rtmp is a block beside http, not inside it, so it comes after http's closing brace.
    if (options.rtmp)
        config += QStringLiteral("rtmp { server { listen 127.0.0.1:%1;\n"
                                 "  application live { live on; }\n"
                                 "  application vod { play %2/www; } } }\n")
                      .arg(m_rtmpPort)
                      .arg(base);
    QFile file(base + QStringLiteral("/nginx.conf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write nginx.conf");
        return;
    }
    // Closing flushes the text to disk before nginx reads it.
    file.close();

    // Made only now: after an earlier return the pointer is null, which the destructor checks.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // -p makes base the prefix for relative paths, and -e sends messages from before the
    // configuration is read to the same log.
    m_process->start(QStringLiteral("nginx"), {"-c", file.fileName(), "-p", base, "-e", base + "/error.log"});
    if (!m_process->waitForStarted()) {
        m_error = QStringLiteral("nginx: ") + m_process->errorString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    // Ends early when nginx exits, for instance over a bad configuration, rather than waiting out
    // the 10 s.
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        if (Accepts(m_httpPort) && (!options.rtmp || Accepts(m_rtmpPort)) && (!https || Accepts(m_httpsPort)))
            return;
        // Until the next look, or until nginx gives up.
        m_process->waitForFinished(50);
    }
    // Messages may be in the output or in the log, so the error carries both.
    QFile log(base + QStringLiteral("/error.log"));
    log.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("nginx did not start: ") + QString::fromLocal8Bit(m_process->readAll() + log.readAll());
}

NginxServer::~NginxServer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // With daemon and master process off, the child is the server itself, so ending it leaves
        // no worker behind. It has 3 s to obey before it is killed.
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished();
    }
}

QString NginxServer::folder() const
{
    return m_dir.filePath(QStringLiteral("www"));
}

QString NginxServer::httpUrl(const QString& name) const
{
    // The slash is added here, so names come without a leading one.
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_httpPort).arg(name);
}

QString NginxServer::httpsUrl(const QString& name) const
{
    return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_httpsPort).arg(name);
}

QString NginxServer::rtmpUrl(const QString& stream) const
{
    return QStringLiteral("rtmp://127.0.0.1:%1/live/%2").arg(m_rtmpPort).arg(stream);
}

QString NginxServer::rtmpVodUrl(const QString& name) const
{
    return QStringLiteral("rtmp://127.0.0.1:%1/vod/%2").arg(m_rtmpPort).arg(name);
}
