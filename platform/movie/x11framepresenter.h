#pragma once

#include "platform/movie/framepresenter.h"

#include <QColor>
#include <QRect>

#include <memory>
#include <mutex>

struct xcb_connection_t;

// Puts frames into a window of the X server through MIT-SHM, on a connection
// of its own, made on the render thread: it lives as long as the renderer,
// whenever the application's goes. Only where the window's
// pixels are 32-bit 0RGB, as libmpv renders them; elsewhere the widget draws.
class X11FramePresenter : public FramePresenter {
public:
    // Null unless the application shows its windows through X11 and the
    // server shares memory.
    static std::shared_ptr<X11FramePresenter> Create();

    X11FramePresenter() = default;
    ~X11FramePresenter() override;

    // On the user-interface thread: where frames go, in the window's device
    // pixels, and the focus mark's colour along the area's edges (invalid for
    // none). A window of 0 stops presenting. Once this returns, no frame is
    // sent where the previous target was, and a frame sent there before is
    // drawn over again by the window. Never waits on the X server.
    void setTarget(unsigned window, const QRect& area, const QColor& focusMark, int focusMarkWidth);

    Memory allocate(std::size_t bytes) override;
    void release(const Memory& memory) override;
    bool present(const QImage& frame, std::uint32_t id) override;

private:
    bool connected();
    bool suits(unsigned window);

    xcb_connection_t* m_connection = nullptr;
    bool m_connectionTried = false;

    // Held while a frame's requests are sent and wherever the target is read
    // or set, never while the server is waited on; the connection is made
    // and the window looked at by the render thread alone.
    std::mutex m_mutex;
    unsigned m_window = 0;
    QRect m_area;
    QColor m_focusMark;
    int m_focusMarkWidth = 0;
    // The graphics context made for m_gcWindow.
    std::uint32_t m_gc = 0;
    unsigned m_gcWindow = 0;
    // The last window found to suit, or not.
    unsigned m_checkedWindow = 0;
    bool m_windowSuits = false;
};
