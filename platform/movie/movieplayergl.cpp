// OpenGL rendering: the renderer the view makes, the frames it draws, and
// what follows when OpenGL fails.

#include "platform/movie/movieplayer.h"

#include "platform/movie/glmovierenderer.h"

#include <mpv/client.h>

std::unique_ptr<GlMovieRenderer> MoviePlayer::makeGlRenderer(std::function<void()> update)
{
    if (!isGlCoreReady())
        return nullptr;
    std::unique_ptr<GlMovieRenderer> renderer = GlMovieRenderer::Create(m_mpv, std::move(update));
    if (!renderer) {
        glFailed(QStringLiteral("libmpv could not draw with this OpenGL."));
        return nullptr;
    }
    if (m_awaitsGlRenderer) {
        m_awaitsGlRenderer = false;
        loadFile(m_playerSource.address(), {});
    } else {
        // A renderer made again, for a GL context made anew: libmpv turned
        // the video off with the old one, and takes it up again when it is
        // chosen afresh.
        const char* none = "no";
        const char* any = "auto";
        mpv_set_property_async(m_mpv, 0, "vid", MPV_FORMAT_STRING, &none);
        mpv_set_property_async(m_mpv, 0, "vid", MPV_FORMAT_STRING, &any);
    }
    return renderer;
}

void MoviePlayer::glFrameDrawn()
{
    if (!m_message.isEmpty())
        return;
    ++m_framesRendered;
    emit frameReady();
}

void MoviePlayer::glFailed(const QString& why)
{
    FallBackToSoftwareRendering(why);
    failBecause(QStringLiteral("OpenGL failed; the next movie is drawn without it."));
}
