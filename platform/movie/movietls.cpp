#include "platform/movie/movietls.h"


#include <mpv/client.h>

void SetTlsOptions(mpv_handle* mpv)
{
    mpv_set_option_string(mpv, "tls-verify", "yes");
    const QByteArray trustStore = qgetenv("SSL_CERT_FILE");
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
        {"does not match hostname", "certificate for another host"},
        {"certificate failed verification", "certificate not trusted"},
        {"certificate verify failed", "certificate not trusted"},
        {"Unable to verify peer certificate", "certificate not trusted"},
    };
    for (const auto& [logged, reason] : reasons) {
        if (logLine.contains(QLatin1String(logged), Qt::CaseInsensitive))
            return QString::fromLatin1(reason);
    }
    return {};
}
