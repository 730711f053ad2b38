/*
 * Wraps one libmpv render context that draws into an OpenGL framebuffer. After Create, libmpv
 * calls onUpdate on a thread of its own, which just runs the caller's function; takeUpdate then
 * tells whether a frame is due, and render draws it.
 */
#include "platform/movie/glmovierenderer.h"

#include <QGuiApplication>
#include <QOpenGLContext>

#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace {

void* GetProcAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

} // namespace

std::unique_ptr<GlMovieRenderer> GlMovieRenderer::Create(mpv_handle* mpv, std::function<void()> update)
{
    if (!mpv || !QOpenGLContext::currentContext())
        return nullptr;
    mpv_opengl_init_params glInit{&GetProcAddress, nullptr};
    // An array, as the parameter wants a pointer to non-const data, which a string literal does
    // not give.
    char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
    // The display lets libmpv's hardware decoders hand frames to OpenGL.
    mpv_render_param display{MPV_RENDER_PARAM_INVALID, nullptr};
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        display = {MPV_RENDER_PARAM_X11_DISPLAY, x11->display()};
    // Without X11, display is itself an end marker, so it must stay behind the entries that are
    // always needed.
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        display,
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context* render = nullptr;
    if (mpv_render_context_create(&render, mpv, parameters) < 0)
        return nullptr;
    // std::make_unique cannot reach the private constructor.
    return std::unique_ptr<GlMovieRenderer>(new GlMovieRenderer(render, std::move(update)));
}

GlMovieRenderer::GlMovieRenderer(mpv_render_context* render, std::function<void()> update)
    : m_render(render), m_update(std::move(update))
{
    // The callback may come from here on, so m_update is already filled by the initialiser list.
    mpv_render_context_set_update_callback(m_render, &GlMovieRenderer::onUpdate, this);
}

GlMovieRenderer::~GlMovieRenderer()
{
    // Waits for a callback under way; none comes after.
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(m_render);
}

void GlMovieRenderer::onUpdate(void* context)
{
    static_cast<GlMovieRenderer*>(context)->m_update();
}

bool GlMovieRenderer::takeUpdate()
{
    // The result is a set of flags; an update without the frame bit gives false.
    return mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME;
}

bool GlMovieRenderer::render(unsigned framebuffer, QSize pixels)
{
    mpv_opengl_fbo fbo{int(framebuffer), pixels.width(), pixels.height(), 0};
    // OpenGL counts rows from the bottom, so unflipped the picture would stand on its head.
    int flipY = 1;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(m_render, parameters) >= 0;
}
