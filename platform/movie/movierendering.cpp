/*
 * Settles whether movies are drawn by OpenGL or in software, and keeps that choice for the rest of
 * the process. A child process can make a context ahead of time and print what it got; without
 * one, the context is made in this process when the choice is first needed. Either way the result
 * is an OpenGlOffer, which ChooseMovieRendering weighs together with KORVALO_RENDER. The child has
 * to be started before the first MovieRenderingInUse call, since it is not started once a choice
 * exists. A later OpenGL failure overwrites the stored choice with software.
 */
#include "platform/movie/movierendering.h"

#include "platform/movie/movielog.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QProcess>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/glx.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// libmpv's OpenGL renderer needs OpenGL 2.1 or OpenGL ES 2.0.
bool VersionTooOld(const QByteArray& version)
{
    QByteArray number = version;
    const bool es = number.startsWith("OpenGL ES");
    // The search starts inside "ES", so "OpenGL ES 3.2 Mesa" is cut after the space at index 9 and
    // leaves "3.2 Mesa"; "OpenGL ES-CM 1.1" leaves "1.1".
    if (es)
        number = number.mid(number.indexOf(' ', 7) + 1);
    // "4.6.0 NVIDIA" gives "4.6.0", then 4 and 6. value() returns an empty piece where one is
    // missing, so a malformed version fails toInt instead of reading out of range, and counts as
    // too old.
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
    // The prefix also takes in variants such as "wayland-egl".
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

bool IsDirect(QOpenGLContext& context)
{
    // Null unless the context was made through GLX, which is how an EGL context reaches the last
    // return.
    if (auto* glx = context.nativeInterface<QNativeInterface::QGLXContext>()) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 && glXIsDirect(x11->display(), glx->nativeContext());
    }
    // EGL has no indirect mode: a remote display gets a software renderer.
    return true;
}

// Empty until the first decision. Handed out by reference so that FallBackToSoftwareRendering can
// replace the value.
std::optional<RenderingChoice>& Chosen()
{
    static std::optional<RenderingChoice> chosen;
    return chosen;
}

constexpr const char* ProbeVariable = "KORVALO_OPENGL_PROBE";
constexpr const char* GlIntegrationVariable = "QT_XCB_GL_INTEGRATION";
// Set by PreferEglOnX11, not by the user.
bool EglPreferred = false;
// The child loads OpenGL and a driver; a slow disk or a hung driver is given this long.
constexpr int ProbeMilliseconds = 5000;

// Null when no probe was started or its answer has been taken over.
std::unique_ptr<QProcess>& ProbeProcess()
{
    static std::unique_ptr<QProcess> process;
    return process;
}

// A probe no movie asked for goes with the application, not after it.
void DropProbe()
{
    // Destroying a QProcess kills a child that still runs. As a post routine this happens while
    // the application object is being torn down, ahead of the destruction of statics.
    ProbeProcess().reset();
}

QByteArray ForcedRendering()
{
    return qgetenv("KORVALO_RENDER").trimmed().toLower();
}

// The child's answer: one "name=value" line each. No answer reads as no context.
OpenGlOffer ReadProbeAnswer(QProcess& process)
{
    OpenGlOffer offer;
    offer.platform = QGuiApplication::platformName();
    if (!process.waitForFinished(ProbeMilliseconds) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        qCWarning(MovieLog, "the OpenGL probe gave no answer; movies drawn in software");
        return offer;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        // Split at the first '=', so a value may hold more of them. The empty piece after the last
        // line break matches no name.
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (name == "made")
            offer.made = value == "1";
        else if (name == "direct")
            offer.direct = value == "1";
        else if (name == "renderer")
            offer.renderer = value;
        else if (name == "vendor")
            offer.vendor = value;
        else if (name == "version")
            offer.version = value;
    }
    return offer;
}

} // namespace

// Matches anywhere in the name and in any case. An empty name returns false, so
// ChooseMovieRendering tests for that itself.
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

// The first test that applies wins, so their order is the policy. Any forced value other than
// "software" and "gl" has no effect here.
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
    // Forcing OpenGL skips the tests below for indirect, software and old renderers, but not those
    // above: without a context it still ends in software.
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

// Needs a QGuiApplication. Each early return leaves made false, which ChooseMovieRendering turns
// into software.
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
    // The format the context really got, which may differ from the one asked for; a surface of
    // another format might not be made current with it.
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return offer;
    QOpenGLFunctions* gl = context.functions();
    // glGetString needs a current context, so the strings are read before doneCurrent(). They
    // belong to the driver and are copied; a null one becomes empty.
    const auto text = [gl](GLenum name) { return QByteArray(reinterpret_cast<const char*>(gl->glGetString(name))); };
    offer.made = true;
    offer.renderer = text(GL_RENDERER);
    offer.vendor = text(GL_VENDOR);
    offer.version = text(GL_VERSION);
    offer.direct = IsDirect(context);
    context.doneCurrent();
    return offer;
}

// Has to run before the QGuiApplication is made, as Qt's xcb plugin reads the variable when it
// starts. A value the user set is left alone.
void PreferEglOnX11()
{
    if (qEnvironmentVariableIsEmpty(GlIntegrationVariable)) {
        qputenv(GlIntegrationVariable, "xcb_egl");
        EglPreferred = true;
    }
}

void KeepEglPreferenceToKorvalo()
{
    // Programs started later would inherit the variable. EglPreferred stays true, so the probe
    // still gets it afterwards.
    if (EglPreferred)
        qunsetenv(GlIntegrationVariable);
}

void AskForOpenGlInChild(const QString& program)
{
    // No child where its answer could change nothing: a choice exists, a probe is pending, or
    // software is certain already.
    if (Chosen() || ProbeProcess() || ForcedRendering() == "software" || !ComposesOpenGl(QGuiApplication::platformName()))
        return;
    auto process = std::make_unique<QProcess>();
    // A copy, so the probe mark reaches the child alone and this process is not taken for a probe.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ProbeVariable), QStringLiteral("1"));
    // The child asks the OpenGL this program uses.
    if (EglPreferred)
        environment.insert(QString::fromLatin1(GlIntegrationVariable), QStringLiteral("xcb_egl"));
    // A context made only to be asked about compiles nothing worth keeping:
    // Mesa writes no shader cache into the user's home for it.
    environment.insert(QStringLiteral("MESA_SHADER_CACHE_DISABLE"), QStringLiteral("true"));
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Returns without waiting for the child. It gets no arguments: the program has to check
    // IsOpenGlProbe() and answer instead of starting up as usual.
    process->start(program, {});
    ProbeProcess() = std::move(process);
    // The static's initialiser registers the routine once, however often this line is reached.
    static bool dropAtExit = (qAddPostRoutine(DropProbe), true);
    Q_UNUSED(dropAtExit);
}

bool IsOpenGlProbe()
{
    // Being set is enough; the value is not looked at.
    return qEnvironmentVariableIsSet(ProbeVariable);
}

int AnswerOpenGlProbe(int& argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const OpenGlOffer offer = AskForOpenGl();
    // Names and versions are one line each; a stray line break would end the answer.
    const auto line = [](const char* name, QByteArray value) {
        value.replace('\n', ' ');
        std::printf("%s=%s\n", name, value.constData());
    };
    line("made", offer.made ? "1" : "0");
    line("direct", offer.direct ? "1" : "0");
    line("renderer", offer.renderer);
    line("vendor", offer.vendor);
    line("version", offer.version);
    // Zero even when no context was made: "made=0" says so, while another exit code would read as
    // no answer at all.
    return 0;
}

// The first call decides and may block, for a pending probe up to ProbeMilliseconds and another
// second after killing it. Later calls return the stored choice.
MovieRendering MovieRenderingInUse()
{
    std::optional<RenderingChoice>& chosen = Chosen();
    if (!chosen) {
        const QByteArray forced = ForcedRendering();
        if (!forced.isEmpty() && forced != "gl" && forced != "software")
            qCWarning(MovieLog, "KORVALO_RENDER=%s is neither gl nor software; left to the program", forced.constData());
        OpenGlOffer offer;
        offer.platform = QGuiApplication::platformName();
        // Moving the pointer out empties ProbeProcess(), so the exit routine finds nothing left to
        // drop.
        if (std::unique_ptr<QProcess> probe = std::move(ProbeProcess()))
            offer = ReadProbeAnswer(*probe);
        else if (forced != "software")
            offer = AskForOpenGl();
        chosen = ChooseMovieRendering(forced, offer);
        qCDebug(MovieLog, "OpenGL offered: %s, renderer \"%s\", vendor \"%s\", version \"%s\"",
                offer.made ? (offer.direct ? "direct" : "indirect") : "none", offer.renderer.constData(),
                offer.vendor.constData(), offer.version.constData());
        qCDebug(MovieLog, "movies drawn %s: %s", chosen->rendering == MovieRendering::OpenGl ? "by OpenGL" : "in software",
                qPrintable(chosen->why));
    }
    return chosen->rendering;
}

void FallBackToSoftwareRendering(const QString& why)
{
    // Decides first if nobody has yet, which also uses up a pending probe; the next line then
    // overrides the result, even a forced "gl".
    MovieRenderingInUse();
    Chosen() = RenderingChoice{MovieRendering::Software, why};
    qCWarning(MovieLog, "movies drawn in software from now on: %s", qPrintable(why));
}
