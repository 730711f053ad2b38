#pragma once

#include "platform/movie/framepresenter.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QPainter;
struct mpv_render_context;

// Renders a movie's frames with libmpv's software renderer on a thread of its
// own, into one of two buffers, and hands each finished frame over to the
// widget that shows it. The widget's thread only draws the latest finished
// frame: it never waits for a frame to be scaled, and a busy widget thread
// never holds up the next frame.
class MovieRenderer {
public:
    // Takes over render (freed with the renderer). Frames are rendered from the
    // start, and told of once someone attaches.
    explicit MovieRenderer(mpv_render_context* render);
    // Waits for the frame being rendered, if any; never for the network.
    ~MovieRenderer();

    MovieRenderer(const MovieRenderer&) = delete;
    MovieRenderer& operator=(const MovieRenderer&) = delete;

    // The picture's size in device pixels; the shown frame is rendered again at it.
    void setTargetSize(QSize pixels, qreal devicePixelRatio);
    // Frames from now on are rendered into the presenter's memory and shown
    // by it where it can. Set once; kept until the renderer goes.
    void setPresenter(std::shared_ptr<FramePresenter> presenter);
    // frameReady is called on the render thread after each finished frame, and
    // once at once when a frame was finished before, until detach().
    void attach(std::function<void()> frameReady);
    // After this returns, frameReady is never called again.
    void detach();

    // Draws the latest finished frame at area's top left, clipped to area, and
    // black wherever it leaves area uncovered. opaque: the target keeps the
    // pixels' fourth byte (a grab does; the screen ignores it). Returns the
    // video frames rendered up to the one drawn.
    int draw(QPainter& painter, const QRect& area, bool opaque);
    // Video frames rendered up to the latest finished one.
    int finishedVideoFrames() const;
    // The latest finished frame is on the screen already, put there by the presenter.
    bool framePresented() const;

private:
    struct Buffer {
        uchar* pixels = nullptr;
        // Set when the pixels are the presenter's.
        FramePresenter::Memory shared;
        QImage image;
        int videoFrames = 0;
        bool presented = false;
    };

    static void onUpdate(void* context);
    void run();
    bool renderInto(Buffer& buffer, QSize size, qreal devicePixelRatio);
    void freeBuffer(Buffer& buffer);

    mpv_render_context* m_render;

    // What the render thread is asked to do.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_updatePending = false;
    bool m_stopping = false;
    QSize m_targetSize{1, 1};
    qreal m_devicePixelRatio = 1;
    std::shared_ptr<FramePresenter> m_newPresenter;

    // The finished frame, drawn by the widget's thread.
    mutable std::mutex m_frontMutex;
    Buffer m_front;

    std::mutex m_listenerMutex;
    std::function<void()> m_frameReady;

    // The render thread's own.
    std::shared_ptr<FramePresenter> m_presenter;
    bool m_sharingFailed = false;
    Buffer m_back;
    QSize m_renderedSize;
    int m_videoFrames = 0;

    std::thread m_thread;
};
