#include "platform/base/pathparts.h"

#include "platform/base/isurl.h"

QString FolderPart(const QString& text)
{
    if (IsUrl(text))
        return {};
    return text.left(text.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileNamePart(const QString& text)
{
    if (IsUrl(text))
        return text;
    return text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
}
