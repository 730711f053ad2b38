/*
 * Tells a URL from other text by its start alone: an ASCII letter, then letters, digits, "+", "-"
 * or "." up to the first "://". What follows the separator is not looked at.
 */
#include "platform/base/isurl.h"

namespace {

bool IsSchemeChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-')
        || c == QLatin1Char('.');
}

} // namespace

bool IsUrl(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1String("://"));
    // Covers both no separator (-1) and an empty scheme (0).
    if (colon <= 0)
        return false;
    const QChar first = text.front();
    if (!((first >= QLatin1Char('a') && first <= QLatin1Char('z')) || (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))))
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        if (!IsSchemeChar(text.at(i)))
            return false;
    }
    return true;
}
