#include "platform/movie/failurereasons.h"

#include "platform/movie/movietls.h"

#include <cerrno>
#include <cstring>

QString FileFailureReason(int error)
{
    // A favourite whose file is gone is the common case: said plainly.
    if (error == ENOENT)
        return QStringLiteral("File not found.");
    return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
}

QString NotAMovieReason()
{
    return QStringLiteral("Not an FLV or MP4 movie.");
}

QString LoggedFailureReason(const QString& logLine)
{
    if (const QString tls = TlsFailureReason(logLine); !tls.isEmpty())
        return tls;
    // FFmpeg's tcp: "Connection to tcp://host:port failed: Connection refused".
    if (logLine.contains(QLatin1String("Connection refused"), Qt::CaseInsensitive))
        return QStringLiteral("Connection refused.");
    return {};
}
