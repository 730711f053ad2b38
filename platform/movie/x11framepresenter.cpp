#include "platform/movie/x11framepresenter.h"

#include <QGuiApplication>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

template <typename Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply<Reply>>;

// Sends nothing more; true when the request, and all before it, went through.
bool Succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie)
{
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return !error;
}

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id)
{
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id)
                    return visual.data;
            }
        }
    }
    return nullptr;
}

} // namespace

std::shared_ptr<X11FramePresenter> X11FramePresenter::Create()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return std::make_shared<X11FramePresenter>();
}

X11FramePresenter::~X11FramePresenter()
{
    if (!m_connection)
        return;
    xcb_disconnect(m_connection);
}

void X11FramePresenter::setTarget(unsigned window, const QRect& area, const QColor& focusMark, int focusMarkWidth)
{
    const std::lock_guard lock(m_mutex);
    if (window == m_window && area == m_area && focusMark == m_focusMark && focusMarkWidth == m_focusMarkWidth)
        return;
    // What was put where frames no longer go, over a widget now on top of the
    // picture say, is shown again from the window's own copy: the server
    // asks the window to draw the area again.
    if (m_connection && m_window && (window != m_window || area != m_area)) {
        xcb_clear_area(m_connection, 1, m_window, std::int16_t(m_area.x()), std::int16_t(m_area.y()),
                       std::uint16_t(m_area.width()), std::uint16_t(m_area.height()));
        xcb_flush(m_connection);
    }
    m_window = window;
    m_area = area;
    m_focusMark = focusMark;
    m_focusMarkWidth = focusMarkWidth;
}

bool X11FramePresenter::connected()
{
    // Made on the render thread, without the lock: connecting waits on the server.
    if (!m_connectionTried) {
        m_connectionTried = true;
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const xcb_query_extension_reply_t* shm = connection && !xcb_connection_has_error(connection)
                                                     ? xcb_get_extension_data(connection, &xcb_shm_id)
                                                     : nullptr;
        if (shm && shm->present) {
            const std::lock_guard lock(m_mutex);
            m_connection = connection;
        } else if (connection) {
            xcb_disconnect(connection);
        }
    }
    return m_connection && !xcb_connection_has_error(m_connection);
}

FramePresenter::Memory X11FramePresenter::allocate(std::size_t bytes)
{
    if (!connected())
        return {};
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return {};
    Memory memory;
    void* address = shmat(id, nullptr, 0);
    if (address != reinterpret_cast<void*>(-1)) {
        const std::uint32_t segment = xcb_generate_id(m_connection);
        if (Succeeded(m_connection, xcb_shm_attach_checked(m_connection, segment, std::uint32_t(id), 1)))
            memory = {static_cast<uchar*>(address), segment};
        else
            shmdt(address);
    }
    // Gone once both this process and the server have let go of it.
    shmctl(id, IPC_RMID, nullptr);
    return memory;
}

void X11FramePresenter::release(const Memory& memory)
{
    if (!memory.pixels)
        return;
    if (m_connection) {
        xcb_shm_detach(m_connection, memory.id);
        xcb_flush(m_connection);
    }
    shmdt(memory.pixels);
}

bool X11FramePresenter::suits(unsigned window)
{
    if (window == m_checkedWindow)
        return m_windowSuits;
    m_checkedWindow = window;
    m_windowSuits = false;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool fourBytes = false;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        if (format.data->depth == 24)
            fourBytes = format.data->bits_per_pixel == 32;
    }
    const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    const ReplyPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!fourBytes || !attributes || !geometry || geometry->depth != 24)
        return false;
    const xcb_visualtype_t* visual = FindVisual(setup, attributes->visual);
    m_windowSuits = visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xff0000
        && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
    return m_windowSuits;
}

bool X11FramePresenter::present(const QImage& frame, std::uint32_t id)
{
    if (!id || !connected())
        return false;
    // Errors of requests nobody waits on, such as an area cleared in a window
    // that had just gone, would otherwise pile up.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        std::free(event);
    unsigned window = 0;
    QRect area;
    {
        const std::lock_guard lock(m_mutex);
        window = m_window;
        area = m_area;
    }
    // A frame of another size than the area is drawn by the widget, which
    // fills the rest black.
    if (!window || frame.size() != area.size() || !suits(window))
        return false;

    // The requests are sent under the lock, so that a put to a target
    // setTarget() has left is sent before what setTarget() sends; the server's
    // answers are waited for without it.
    xcb_void_cookie_t put{};
    std::optional<xcb_void_cookie_t> mark;
    {
        const std::lock_guard lock(m_mutex);
        // The target changed while the window was looked at.
        if (m_window != window || m_area != area)
            return false;
        if (m_gcWindow != window) {
            if (m_gc)
                xcb_free_gc(m_connection, m_gc);
            m_gc = xcb_generate_id(m_connection);
            const std::uint32_t noExposures = 0;
            xcb_create_gc(m_connection, m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
            m_gcWindow = window;
        }
        put = xcb_shm_put_image_checked(m_connection, window, m_gc, std::uint16_t(frame.bytesPerLine() / 4),
                                        std::uint16_t(frame.height()), 0, 0, std::uint16_t(frame.width()),
                                        std::uint16_t(frame.height()), std::int16_t(area.x()), std::int16_t(area.y()),
                                        24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, id, 0);
        if (m_focusMark.isValid() && m_focusMarkWidth > 0) {
            const std::uint32_t pixel = m_focusMark.rgb() & 0xffffffu;
            xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, &pixel);
            const auto x = std::int16_t(area.x());
            const auto y = std::int16_t(area.y());
            const auto width = std::uint16_t(area.width());
            const auto height = std::uint16_t(area.height());
            const auto markWidth = std::uint16_t(m_focusMarkWidth);
            const xcb_rectangle_t edges[] = {
                {x, y, width, markWidth},
                {x, std::int16_t(y + height - markWidth), width, markWidth},
                {x, y, markWidth, height},
                {std::int16_t(x + width - markWidth), y, markWidth, height},
            };
            mark = xcb_poly_fill_rectangle_checked(m_connection, window, m_gc, 4, edges);
        }
        xcb_flush(m_connection);
    }
    // Once the server has answered, it has read the frame, and the memory may
    // be rendered into again.
    const bool marked = !mark || Succeeded(m_connection, *mark);
    if (Succeeded(m_connection, put) && marked)
        return true;
    // The window went, or will not take frames: the widget draws from now on.
    m_windowSuits = false;
    return false;
}
