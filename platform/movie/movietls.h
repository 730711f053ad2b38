#pragma once

#include <QString>

struct mpv_handle;

// Certificates of https and rtmps sources are checked against the system's
// trust store, or against the file SSL_CERT_FILE names when that is set (the
// variable OpenSSL, curl and most TLS programs read, so a trust store kept
// apart is honoured the same way).
void SetTlsOptions(mpv_handle* mpv);

// The reason, in a sentence for the movie's message, that a line libmpv
// logged gives for a failing secure connection, or an empty text when the
// line names none.
QString TlsFailureReason(const QString& logLine);
