/*
 * Finds the homepage address and shortens addresses for display. A configured address wins;
 * otherwise the shipped page is looked up on disk relative to the running program.
 */
#include "app/homepage.h"

#include "app/buildinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

QString HomepageAddress()
{
    const QString configured = QString::fromUtf8(KorvaloHomepage);
    if (!configured.isEmpty())
        return configured;
    return ShippedPageAddress(QCoreApplication::applicationDirPath());
}

QString ShippedPageAddress(const QString& programFolder)
{
    const QString installed = QDir::cleanPath(programFolder + QLatin1Char('/') + QLatin1String(InstalledPageFromProgram));
    // The build's copy is tried first, so a program run from its build tree opens its own page
    // even when another is installed.
    const QString places[] = {
        QDir::cleanPath(programFolder + QLatin1Char('/') + QLatin1String(BuiltPageFromProgram)),
        installed,
    };
    for (const QString& page : places) {
        if (QFileInfo(page).isFile())
            return QUrl::fromLocalFile(page).toString();
    }
    return QUrl::fromLocalFile(installed).toString();
}

QString WithoutScheme(const QString& address)
{
    // The slashes are optional, so mailto:a@b also loses its scheme and reads a@b.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(//)?"));
    const QRegularExpressionMatch match = scheme.match(address);
    return match.hasMatch() ? address.mid(match.capturedLength()) : address;
}
