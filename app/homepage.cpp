#include "app/homepage.h"

#include "app/buildinfo.h"

#include <QRegularExpression>

QString HomepageAddress()
{
    return QString::fromUtf8(kKorvaloHomepage);
}

QString WithoutScheme(const QString& address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(//)?"));
    const QRegularExpressionMatch match = scheme.match(address);
    return match.hasMatch() ? address.mid(match.capturedLength()) : address;
}
