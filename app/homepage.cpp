#include "app/homepage.h"

#include "app/buildinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

QString HomepageAddress()
{
    const QString configured = QString::fromUtf8(KorvaloHomepage);
    if (!configured.isEmpty())
        return configured;
    const QString page = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(InstalledPageFromProgram);
    return QUrl::fromLocalFile(QDir::cleanPath(page)).toString();
}

QString WithoutScheme(const QString& address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(//)?"));
    const QRegularExpressionMatch match = scheme.match(address);
    return match.hasMatch() ? address.mid(match.capturedLength()) : address;
}
