#pragma once

#include <QSize>

#include <functional>
#include <memory>

struct mpv_handle;
struct mpv_render_context;

// libmpv's OpenGL renderer of one movie, drawing into the framebuffer of the
// view whose GL context is current whenever it is called, made, or freed:
// made before the movie is loaded (made later, libmpv would have no video
// output), freed before the core.
class GlMovieRenderer {
public:
    // With the GL context current. update is called on a libmpv thread when
    // something is to be drawn. Null when libmpv refuses.
    static std::unique_ptr<GlMovieRenderer> Create(mpv_handle* mpv, std::function<void()> update);
    // With the same GL context current.
    ~GlMovieRenderer();

    GlMovieRenderer(const GlMovieRenderer&) = delete;
    GlMovieRenderer& operator=(const GlMovieRenderer&) = delete;

    // On the interface thread after update: whether a new video frame is due.
    bool takeUpdate();
    // Draws the frame due, letterboxed on black, into framebuffer (pixels).
    // False when libmpv could not.
    bool render(unsigned framebuffer, QSize pixels);

private:
    GlMovieRenderer(mpv_render_context* render, std::function<void()> update);
    static void onUpdate(void* context);

    mpv_render_context* m_render;
    std::function<void()> m_update;
};
