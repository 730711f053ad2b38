#include "platform/movie/movierendering.h"

#include "platform/movie/movielog.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/glx.h>

#include <optional>

namespace {

// libmpv's OpenGL renderer needs OpenGL 2.1 or OpenGL ES 2.0.
bool VersionTooOld(const QByteArray& version)
{
    QByteArray number = version;
    const bool es = number.startsWith("OpenGL ES");
    if (es)
        number = number.mid(number.indexOf(' ', 7) + 1);
    const QList<QByteArray> parts = number.split(' ').value(0).split('.');
    bool majorRead = false;
    bool minorRead = false;
    const int major = parts.value(0).toInt(&majorRead);
    const int minor = parts.value(1).toInt(&minorRead);
    if (!majorRead || !minorRead)
        return true;
    return es ? major < 2 : (major < 2 || (major == 2 && minor < 1));
}

bool ComposesOpenGl(const QString& platform)
{
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

bool IsDirect(QOpenGLContext& context)
{
    if (auto* glx = context.nativeInterface<QNativeInterface::QGLXContext>()) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 && glXIsDirect(x11->display(), glx->nativeContext());
    }
    // EGL has no indirect mode: a remote display gets a software renderer.
    return true;
}

std::optional<RenderingChoice>& Chosen()
{
    static std::optional<RenderingChoice> chosen;
    return chosen;
}

} // namespace

bool IsSoftwareRenderer(const QByteArray& renderer)
{
    // zink over lavapipe names llvmpipe too.
    const QByteArray name = renderer.toLower();
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (name.contains(word))
            return true;
    }
    return false;
}

RenderingChoice ChooseMovieRendering(const QByteArray& forced, const OpenGlOffer& offer)
{
    using enum MovieRendering;
    const QString renderer = QString::fromUtf8(offer.renderer);
    if (forced == "software")
        return {Software, QStringLiteral("KORVALO_RENDER=software")};
    if (!ComposesOpenGl(offer.platform))
        return {Software, QStringLiteral("the %1 platform shows no OpenGL view").arg(offer.platform)};
    if (!offer.made)
        return {Software, QStringLiteral("no OpenGL context could be made")};
    if (forced == "gl")
        return {OpenGl, QStringLiteral("KORVALO_RENDER=gl, renderer %1").arg(renderer)};
    if (!offer.direct)
        return {Software, QStringLiteral("indirect rendering (remote X)")};
    if (offer.renderer.isEmpty() || IsSoftwareRenderer(offer.renderer))
        return {Software, QStringLiteral("software renderer %1").arg(renderer)};
    if (VersionTooOld(offer.version))
        return {Software, QStringLiteral("OpenGL %1 is too old").arg(QString::fromUtf8(offer.version))};
    return {OpenGl, QStringLiteral("renderer %1").arg(renderer)};
}

OpenGlOffer AskForOpenGl()
{
    OpenGlOffer offer;
    offer.platform = QGuiApplication::platformName();
    if (!ComposesOpenGl(offer.platform))
        return offer;
    QOpenGLContext context;
    if (!context.create())
        return offer;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return offer;
    QOpenGLFunctions* gl = context.functions();
    const auto text = [gl](GLenum name) { return QByteArray(reinterpret_cast<const char*>(gl->glGetString(name))); };
    offer.made = true;
    offer.renderer = text(GL_RENDERER);
    offer.vendor = text(GL_VENDOR);
    offer.version = text(GL_VERSION);
    offer.direct = IsDirect(context);
    context.doneCurrent();
    return offer;
}

void PreferEglOnX11()
{
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
}

MovieRendering MovieRenderingInUse()
{
    std::optional<RenderingChoice>& chosen = Chosen();
    if (!chosen) {
        const QByteArray forced = qgetenv("KORVALO_RENDER").trimmed().toLower();
        if (!forced.isEmpty() && forced != "gl" && forced != "software")
            qCWarning(MovieLog, "KORVALO_RENDER=%s is neither gl nor software; left to the program", forced.constData());
        const OpenGlOffer offer = forced == "software" ? OpenGlOffer{} : AskForOpenGl();
        chosen = ChooseMovieRendering(forced, offer);
        qCDebug(MovieLog, "movies drawn %s: %s", chosen->rendering == MovieRendering::OpenGl ? "by OpenGL" : "in software",
                qPrintable(chosen->why));
    }
    return chosen->rendering;
}

void FallBackToSoftwareRendering(const QString& why)
{
    MovieRenderingInUse();
    Chosen() = RenderingChoice{MovieRendering::Software, why};
    qCWarning(MovieLog, "movies drawn in software from now on: %s", qPrintable(why));
}
