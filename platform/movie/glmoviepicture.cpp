#include "platform/movie/glmoviepicture.h"

#include "platform/movie/glmovierenderer.h"
#include "platform/movie/movieplayer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

GlMoviePicture::GlMoviePicture(MoviePlayer& player, QWidget* parent) : QOpenGLWidget(parent), m_player(player)
{
    // Clicks go to the movie, which pauses.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without it, Qt cannot tell a lost context from a working one.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setOption(QSurfaceFormat::ResetNotification);
    setFormat(format);
    connect(&m_player, &MoviePlayer::glCoreReady, this, &GlMoviePicture::makeRenderer);
}

GlMoviePicture::~GlMoviePicture()
{
    // Qt tells of the context going only after this destructor has run.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    freeRenderer();
}

void GlMoviePicture::initializeGL()
{
    // Also when the widget moves to another window, which makes its context anew.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlMoviePicture::freeRenderer,
            Qt::DirectConnection);
    makeRenderer();
}

void GlMoviePicture::makeRenderer()
{
    if (m_renderer || m_failed || !m_player.isGlCoreReady() || !context() || !context()->isValid())
        return;
    makeCurrent();
    m_renderer = m_player.makeGlRenderer([this] {
        // On a libmpv thread: only queue the work for the interface thread.
        if (!m_updateQueued.exchange(true))
            QMetaObject::invokeMethod(this, &GlMoviePicture::takeUpdate, Qt::QueuedConnection);
    });
    doneCurrent();
    update();
}

void GlMoviePicture::freeRenderer()
{
    if (!m_renderer)
        return;
    makeCurrent();
    m_renderer.reset();
    doneCurrent();
}

void GlMoviePicture::takeUpdate()
{
    m_updateQueued = false;
    if (m_renderer && m_renderer->takeUpdate()) {
        m_newFrame = true;
        update();
    }
}

void GlMoviePicture::paintGL()
{
    if (!context()->isValid()) {
        // Not from inside the painting, which the failure hides.
        QMetaObject::invokeMethod(
            this, [this] { contextFailed(QStringLiteral("the OpenGL context was lost")); }, Qt::QueuedConnection);
        return;
    }
    const bool drawn = m_renderer && m_player.message().isEmpty()
        && m_renderer->render(defaultFramebufferObject(), (QSizeF(size()) * devicePixelRatioF()).toSize());
    if (!drawn) {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (m_newFrame) {
        m_newFrame = false;
        m_player.glFrameDrawn();
        if (!m_firstFrameDrawn) {
            m_firstFrameDrawn = true;
            emit firstFrameDrawn();
        }
    }
}

void GlMoviePicture::contextFailed(const QString& why)
{
    if (m_failed)
        return;
    m_failed = true;
    freeRenderer();
    m_player.glFailed(why);
}
