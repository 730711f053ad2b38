/*
 * Switches on certificate checks for a libmpv core, and turns TLS errors found in log lines into
 * sentences for the viewer.
 */
#include "platform/movie/movietls.h"


#include <mpv/client.h>

void SetTlsOptions(mpv_handle* mpv)
{
    mpv_set_option_string(mpv, "tls-verify", "yes");
    const QByteArray trustStore = qgetenv("SSL_CERT_FILE");
    // An empty variable counts as unset, leaving the default trust store.
    if (!trustStore.isEmpty())
        mpv_set_option_string(mpv, "tls-ca-file", trustStore.constData());
}

QString TlsFailureReason(const QString& logLine)
{
    // FFmpeg's wording with GnuTLS, then with OpenSSL.
    static const struct {
        const char* logged;
        const char* reason;
    } reasons[] = {
        {"does not match hostname", "The server's certificate is for another host."},
        {"certificate failed verification", "The server's certificate is not trusted."},
        {"certificate verify failed", "The server's certificate is not trusted."},
        {"Unable to verify peer certificate", "The server's certificate is not trusted."},
    };
    // The first entry contained in the line decides, in any letter case; a line matching none
    // gives an empty text.
    for (const auto& [logged, reason] : reasons) {
        if (logLine.contains(QLatin1String(logged), Qt::CaseInsensitive))
            return QString::fromLatin1(reason);
    }
    return {};
}
