/*
 * Checks the choice between drawing movies with OpenGL and in software. Two table-driven tests
 * feed made-up driver descriptions and renderer names to ChooseMovieRendering and
 * IsSoftwareRenderer, so they need no graphics hardware. The last test asks the running process
 * instead, through AskForOpenGl and MovieRenderingInUse, and its expectations hold on Qt's
 * offscreen platform alone.
 */
#include "platform/movie/movierendering.h"

#include <QtTest>

// Qt Test keeps the values of a row by their meta type, so addColumn and QFETCH need OpenGlOffer
// to be known as one.
Q_DECLARE_METATYPE(OpenGlOffer)

// How movies are drawn, judged from what OpenGL the desktop offers.
class TestMovieRendering : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its rows by name: choice_data() fills the table, then choice()
    // runs once for each row.
    void choice_data();
    void choice();
    void softwareRenderers_data();
    void softwareRenderers();
    void offscreenPlatformDrawsInSoftware();
};

namespace {

// An offer that passes on every count. Most offers below copy it and change one field, so a
// failing row points at that field. The renderer text mentions LLVM although it is a hardware
// driver: a check that took a bare "LLVM" for software would fail the first row.
OpenGlOffer Hardware()
{
    return {.platform = "xcb", .made = true, .direct = true, .renderer = "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)",
            .vendor = "AMD", .version = "4.6 (Compatibility Profile) Mesa 22.3.6"};
}

} // namespace

void TestMovieRendering::choice_data()
{
    QTest::addColumn<QByteArray>("forced");
    QTest::addColumn<OpenGlOffer>("offer");
    QTest::addColumn<bool>("openGl");

    const OpenGlOffer hardware = Hardware();
    OpenGlOffer llvmpipe = hardware;
    llvmpipe.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    OpenGlOffer indirect = hardware;
    indirect.direct = false;
    // Indirect GLX may name no renderer at all.
    OpenGlOffer unnamed = hardware;
    unnamed.renderer.clear();
    // Built from nothing rather than from the hardware offer, so that only the platform is set.
    OpenGlOffer none;
    none.platform = "xcb";
    OpenGlOffer offscreen = hardware;
    offscreen.platform = "offscreen";
    OpenGlOffer wayland = hardware;
    wayland.platform = "wayland-egl";
    OpenGlOffer old = hardware;
    old.version = "1.4 Mesa 7.0";
    OpenGlOffer es2 = hardware;
    // The number alone does not decide: 2.0 is enough for OpenGL ES but not for desktop OpenGL,
    // which needs 2.1. The prefix also varies, "OpenGL ES" here and "OpenGL ES-CM" below.
    es2.version = "OpenGL ES 2.0 Mesa 22.3.6";
    OpenGlOffer es1 = hardware;
    es1.version = "OpenGL ES-CM 1.1 Mesa 22.3.6";
    OpenGlOffer gl21 = hardware;
    gl21.version = "2.1 Mesa 22.3.6";
    OpenGlOffer gl20 = hardware;
    gl20.version = "2.0 Mesa 22.3.6";

    QTest::newRow("hardware renderer") << QByteArray() << hardware << true;
    QTest::newRow("hardware on Wayland") << QByteArray() << wayland << true;
    QTest::newRow("llvmpipe") << QByteArray() << llvmpipe << false;
    QTest::newRow("indirect rendering") << QByteArray() << indirect << false;
    QTest::newRow("no renderer named") << QByteArray() << unnamed << false;
    QTest::newRow("no context") << QByteArray() << none << false;
    QTest::newRow("offscreen platform") << QByteArray() << offscreen << false;
    QTest::newRow("OpenGL 1.4") << QByteArray() << old << false;
    QTest::newRow("OpenGL 2.0") << QByteArray() << gl20 << false;
    QTest::newRow("OpenGL 2.1") << QByteArray() << gl21 << true;
    QTest::newRow("OpenGL ES 2.0") << QByteArray() << es2 << true;
    QTest::newRow("OpenGL ES 1.1") << QByteArray() << es1 << false;
    QTest::newRow("forced software on hardware") << QByteArray("software") << hardware << false;
    // "gl" overrules the doubts about the renderer and indirect rendering, but not a platform or
    // context that cannot do it.
    QTest::newRow("forced OpenGL on llvmpipe") << QByteArray("gl") << llvmpipe << true;
    QTest::newRow("forced OpenGL, indirect") << QByteArray("gl") << indirect << true;
    // Qt cannot show an OpenGL widget there, forced or not.
    QTest::newRow("forced OpenGL, offscreen platform") << QByteArray("gl") << offscreen << false;
    QTest::newRow("forced OpenGL, no context") << QByteArray("gl") << none << false;
    // A value that is not known counts as none: the offer decides, giving OpenGL on hardware and
    // software on llvmpipe.
    QTest::newRow("unknown value on hardware") << QByteArray("vulkan") << hardware << true;
    QTest::newRow("unknown value on llvmpipe") << QByteArray("vulkan") << llvmpipe << false;
}

void TestMovieRendering::choice()
{
    QFETCH(QByteArray, forced);
    QFETCH(OpenGlOffer, offer);
    QFETCH(bool, openGl);
    const RenderingChoice choice = ChooseMovieRendering(forced, offer);
    QCOMPARE(choice.rendering == MovieRendering::OpenGl, openGl);
    // Whichever way the choice goes, it must come with a reason.
    QVERIFY(!choice.why.isEmpty());
}

void TestMovieRendering::softwareRenderers_data()
{
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("softpipe") << QByteArray("softpipe") << true;
    QTest::newRow("swrast") << QByteArray("Mesa X11 swrast") << true;
    // The software driver is named inside the parentheses here, so looking only at the start of
    // the name would miss it.
    QTest::newRow("zink on lavapipe") << QByteArray("zink (llvmpipe (LLVM 15.0.6, 256 bits))") << true;
    QTest::newRow("capitals") << QByteArray("LLVMPIPE") << true;
    QTest::newRow("software rasterizer") << QByteArray("Software Rasterizer") << true;
    QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2") << false;
    QTest::newRow("virgl") << QByteArray("virgl (AMD Radeon RX 6600)") << false;
}

void TestMovieRendering::softwareRenderers()
{
    QFETCH(QByteArray, renderer);
    QFETCH(bool, software);
    QCOMPARE(IsSoftwareRenderer(renderer), software);
}

void TestMovieRendering::offscreenPlatformDrawsInSoftware()
{
    // Where the widget tests run: no OpenGL view could be composed, even asked for.
    qputenv("KORVALO_RENDER", "gl");
    // Fails at once if the test was started on another platform, where the next two checks could
    // rightly turn out differently.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QVERIFY(!AskForOpenGl().made);
    QCOMPARE(MovieRenderingInUse(), MovieRendering::Software);
}

QTEST_MAIN(TestMovieRendering)
#include "tst_movierendering.moc"
