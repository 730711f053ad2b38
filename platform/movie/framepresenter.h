#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

// Shows a movie's finished frames on the screen straight from the render
// thread, from memory the window system reads, so that a frame is written
// once and the user-interface thread is not woken to draw it.
class FramePresenter {
public:
    struct Memory {
        uchar* pixels = nullptr;
        std::uint32_t id = 0;
    };

    virtual ~FramePresenter() = default;

    // On the render thread. Memory shared with the window system; pixels
    // null when there is none to be had.
    virtual Memory allocate(std::size_t bytes) = 0;
    virtual void release(const Memory& memory) = 0;
    // On the render thread: shows frame, whose pixels are in memory from
    // allocate(). False when it was not shown, and the widget is to draw it.
    virtual bool present(const QImage& frame, std::uint32_t id) = 0;
};
