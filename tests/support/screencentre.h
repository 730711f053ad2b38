#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>

// Empty when a window's frame sits in the middle of the whole primary screen,
// to a pixel; otherwise where it sits instead.
inline QString FrameOffCentre(const QRect& frame)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int dx = (frame.left() - screen.left()) - (screen.right() - frame.right());
    const int dy = (frame.top() - screen.top()) - (screen.bottom() - frame.bottom());
    if (std::abs(dx) <= 1 && std::abs(dy) <= 1)
        return {};
    return QStringLiteral("frame %1,%2 %3x%4 on a screen of %5x%6")
        .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
        .arg(screen.width()).arg(screen.height());
}
