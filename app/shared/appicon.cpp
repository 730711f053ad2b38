#include "app/shared/appicon.h"

QIcon AppIcon()
{
    // Rendered from the icon's SVG while building; each size is read from the
    // program's resources only when a window first asks for it.
    static const QIcon icon = [] {
        QIcon rendered;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            rendered.addFile(QStringLiteral(":/korvalo/icon-%1.png").arg(size), QSize(size, size));
        return rendered;
    }();
    return icon;
}
