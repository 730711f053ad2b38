#include "platform/movie/movierenderer.h"

#include <QPainter>
#include <QRegion>

#include <mpv/render.h>

#include <cstdlib>
#include <pthread.h>

namespace {

// libmpv renders fastest into rows and a buffer aligned to 64 bytes.
constexpr std::size_t PixelAlignment = 64;

// libmpv leaves the fourth byte of each pixel undefined (often 0), while the
// image's format, and any copy of it such as a screenshot, needs it at 0xff.
// Only copies need it: the screen never reads that byte.
QImage OpaqueCopy(const QImage& frame, const QRect& source)
{
    QImage copy = frame.copy(source);
    for (int y = 0; y < copy.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            row[x] |= 0xff000000u;
    }
    return copy;
}

} // namespace

MovieRenderer::MovieRenderer(mpv_render_context* render)
    : m_render(render)
{
    mpv_render_context_set_update_callback(m_render, &MovieRenderer::onUpdate, this);
    m_thread = std::thread(&MovieRenderer::run, this);
}

MovieRenderer::~MovieRenderer()
{
    {
        const std::lock_guard lock(m_wakeMutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    // No update callback comes once the context is freed.
    mpv_render_context_free(m_render);
    freeBuffer(m_front);
    freeBuffer(m_back);
}

void MovieRenderer::onUpdate(void* context)
{
    // Called on a libmpv thread, which must not be held up: only wake the render thread.
    auto* self = static_cast<MovieRenderer*>(context);
    {
        const std::lock_guard lock(self->m_wakeMutex);
        self->m_updatePending = true;
    }
    self->m_wake.notify_one();
}

void MovieRenderer::setTargetSize(QSize pixels, qreal devicePixelRatio)
{
    {
        const std::lock_guard lock(m_wakeMutex);
        m_targetSize = pixels;
        m_devicePixelRatio = devicePixelRatio;
    }
    m_wake.notify_one();
}

void MovieRenderer::attach(std::function<void()> frameReady)
{
    const std::lock_guard lock(m_listenerMutex);
    m_frameReady = std::move(frameReady);
    if (m_frameReady && finishedVideoFrames() > 0)
        m_frameReady();
}

void MovieRenderer::setPresenter(std::shared_ptr<FramePresenter> presenter)
{
    {
        const std::lock_guard lock(m_wakeMutex);
        m_newPresenter = std::move(presenter);
    }
    m_wake.notify_one();
}

void MovieRenderer::detach()
{
    const std::lock_guard lock(m_listenerMutex);
    m_frameReady = nullptr;
}

void MovieRenderer::run()
{
    // Named so that profilers and top tell its work from the interface's.
    pthread_setname_np(pthread_self(), "movie render");
    for (;;) {
        QSize size;
        qreal ratio = 1;
        {
            std::unique_lock lock(m_wakeMutex);
            m_wake.wait(lock, [this] { return m_stopping || m_updatePending || m_targetSize != m_renderedSize; });
            if (m_stopping)
                return;
            m_updatePending = false;
            size = m_targetSize;
            ratio = m_devicePixelRatio;
            if (m_newPresenter && !m_presenter)
                m_presenter = m_newPresenter;
        }
        const bool resized = size != m_renderedSize;
        m_renderedSize = size;
        const bool newFrame = mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME;
        // A new size redraws the shown frame; before the first there is nothing to redraw.
        if (!newFrame && !(resized && !m_front.image.isNull()))
            continue;
        if (!renderInto(m_back, size, ratio))
            continue;
        // Put on the screen while still the back buffer, and swapped in with
        // its mark: the front frame never carries the mark of an earlier one.
        // present() returns once the window system has read the pixels.
        m_back.presented = m_presenter && m_back.shared.pixels && m_presenter->present(m_back.image, m_back.shared.id);
        {
            const std::lock_guard lock(m_frontMutex);
            std::swap(m_front, m_back);
        }
        const std::lock_guard lock(m_listenerMutex);
        if (m_frameReady)
            m_frameReady();
    }
}

bool MovieRenderer::renderInto(Buffer& buffer, QSize size, qreal devicePixelRatio)
{
    // A buffer made before the presenter came is made again in its memory.
    const bool wantsShared = m_presenter && !m_sharingFailed && !buffer.shared.pixels;
    if (buffer.image.size() != size || buffer.image.devicePixelRatio() != devicePixelRatio || wantsShared) {
        freeBuffer(buffer);
        // In the presenter's memory a row is the picture's width and no more:
        // the X server copies a frame of whole rows as one block, and a part
        // of each row through a slower path.
        std::size_t stride = std::size_t(size.width()) * 4;
        if (m_presenter && !m_sharingFailed) {
            buffer.shared = m_presenter->allocate(stride * std::size_t(size.height()));
            buffer.pixels = buffer.shared.pixels;
            // Not asked again for every frame once it has none.
            m_sharingFailed = !buffer.pixels;
        }
        if (!buffer.pixels) {
            stride = (stride + PixelAlignment - 1) / PixelAlignment * PixelAlignment;
            buffer.pixels = static_cast<uchar*>(std::aligned_alloc(PixelAlignment, stride * std::size_t(size.height())));
        }
        if (!buffer.pixels)
            return false;
        buffer.image = QImage(buffer.pixels, size.width(), size.height(), qsizetype(stride), QImage::Format_RGB32);
        buffer.image.setDevicePixelRatio(devicePixelRatio);
    }

    mpv_render_frame_info next{};
    mpv_render_context_get_info(m_render, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &next});
    const bool videoFrame = (next.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(next.flags & MPV_RENDER_FRAME_INFO_REDRAW);

    int surfaceSize[2] = {size.width(), size.height()};
    char format[] = "bgr0";
    std::size_t stride = std::size_t(buffer.image.bytesPerLine());
    int blockForTargetTime = 0;
    // Runs on the render thread, which calls nothing in libmpv but this
    // context's mpv_render_* functions: nothing here may block on the core,
    // nor wait for a thread that calls into libmpv.
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, buffer.pixels},
        // Frames are rendered as they become due, not held back to their display time.
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_render, parameters) < 0)
        return false;
    if (videoFrame)
        ++m_videoFrames;
    buffer.videoFrames = m_videoFrames;
    return true;
}

int MovieRenderer::draw(QPainter& painter, const QRect& area, bool opaque)
{
    const std::lock_guard lock(m_frontMutex);
    const QImage& frame = m_front.image;
    QRect covered;
    if (!frame.isNull()) {
        const qreal ratio = frame.devicePixelRatio();
        const QRect source = frame.rect().intersected(QRect(QPoint(), (QSizeF(area.size()) * ratio).toSize()));
        if (opaque)
            painter.drawImage(area.topLeft(), OpaqueCopy(frame, source));
        else if (source == frame.rect())
            painter.drawImage(area.topLeft(), frame);
        else
            painter.drawImage(area.topLeft(), frame, source);
        covered = QRect(area.topLeft(), (QSizeF(source.size()) / ratio).toSize());
    }
    // Uncovered before the first frame, or while a new size is being rendered.
    if (covered != area) {
        for (const QRect& rest : QRegion(area).subtracted(covered))
            painter.fillRect(rest, Qt::black);
    }
    return m_front.videoFrames;
}

void MovieRenderer::freeBuffer(Buffer& buffer)
{
    buffer.image = QImage();
    if (buffer.shared.pixels)
        m_presenter->release(buffer.shared);
    else
        std::free(buffer.pixels);
    buffer.pixels = nullptr;
    buffer.shared = {};
}

bool MovieRenderer::framePresented() const
{
    const std::lock_guard lock(m_frontMutex);
    return m_front.presented;
}

int MovieRenderer::finishedVideoFrames() const
{
    const std::lock_guard lock(m_frontMutex);
    return m_front.videoFrames;
}
