#pragma once

#include <QByteArray>
#include <QString>

// How movies draw their frames: libmpv's software renderer into memory, or
// libmpv's OpenGL renderer into the view's framebuffer, which lets the GPU
// scale, convert and decode.
enum class MovieRendering { Software, OpenGl };

// What OpenGL the desktop offers, seen through one context made and dropped.
struct OpenGlOffer {
    // Qt's platform plugin: OpenGL views are composed only on xcb and wayland.
    QString platform;
    // A context could be made and made current.
    bool made = false;
    // False for indirect GLX (a remote X server), which draws through the wire
    // whatever the renderer is.
    bool direct = true;
    QByteArray renderer;
    QByteArray vendor;
    QByteArray version;
};

struct RenderingChoice {
    MovieRendering rendering = MovieRendering::Software;
    // For the debug log: why.
    QString why;
};

// forced: KORVALO_RENDER's value ("gl", "software" or empty). OpenGL where a
// context with a hardware renderer can be made; software otherwise, and
// where OpenGL would draw on the processor anyway (llvmpipe, softpipe,
// swrast) or through the wire (indirect GLX). Forced OpenGL still needs a
// context and a platform that composes OpenGL views.
RenderingChoice ChooseMovieRendering(const QByteArray& forced, const OpenGlOffer& offer);

// Mesa's and others' renderers that run on the processor.
bool IsSoftwareRenderer(const QByteArray& renderer);

// On the interface thread, with a QGuiApplication. Makes a context and an
// offscreen surface, reads what they are, and frees both.
OpenGlOffer AskForOpenGl();

// Before the QApplication: on X11, Qt's OpenGL through EGL rather than GLX,
// as libmpv hands VA-API's decoded frames to EGL only. Left to the user's
// QT_XCB_GL_INTEGRATION when set.
void PreferEglOnX11();
// Once the QApplication is made: the programs Korvalo starts (a web browser)
// get the user's environment, without that preference.
void KeepEglPreferenceToKorvalo();

// Asks a process of its own what OpenGL offers, starting now: OpenGL's
// libraries, a software renderer's above all (some 50 MB), are then never
// loaded into the program where movies draw in software. program is the
// program's own executable, whose main answers through AnswerOpenGlProbe.
// Without this, AskForOpenGl is asked in this process.
void AskForOpenGlInChild(const QString& program);
// In the child: true when this process is to answer, at the start of main.
bool IsOpenGlProbe();
// In the child, as its main: prints what AskForOpenGl finds.
int AnswerOpenGlProbe(int& argc, char** argv);

// How the movies made from now on draw. Chosen the first time it is asked
// (from KORVALO_RENDER and what OpenGL offers), then kept for the program's life.
MovieRendering MovieRenderingInUse();
// After OpenGL failed a movie: the movies after it are drawn in software.
void FallBackToSoftwareRendering(const QString& why);
