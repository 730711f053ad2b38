#include "platform/movie/moviecontrols.h"
#include "platform/movie/movieplayer.h"
#include "platform/movie/movierendering.h"
#include "platform/movie/moviewidget.h"
#include "support/flvfixture.h"
#include "support/litpixels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QOpenGLWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// Movies drawn by OpenGL, on a real X server with Mesa's llvmpipe, as a
// desktop with a GPU draws them: what the X server shows is checked.
namespace {

constexpr int Timeout = 15000;
const QSize MovieSize(500, 375);
const QColor Background(0, 160, 0);

class Surface : public QWidget {
public:
    Surface()
    {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Background);
        setPalette(colours);
        setAutoFillBackground(true);
    }
};

// What the X server shows of area, in widget's coordinates.
QImage OnScreen(const QWidget& widget, const QRect& area)
{
    const QPoint global = widget.mapToGlobal(area.topLeft());
    return widget.screen()
        ->grabWindow(0, global.x(), global.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Where a picture of aspect `video` is letterboxed in area.
QRect Letterboxed(QSize video, QSize area)
{
    const QSize shown = video.scaled(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown);
}

bool Near(const QRect& a, const QRect& b)
{
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.top() - b.top()) <= 2 && std::abs(a.right() - b.right()) <= 2
        && std::abs(a.bottom() - b.bottom()) <= 2;
}

// Pixels that differ by more than a rounding.
int Differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            differing += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                || std::abs(qBlue(p) - qBlue(q)) > 2;
        }
    return differing;
}

// Frames already on their way when a pause came have been drawn: none for
// 300 ms, however long a busy machine takes to draw them.
bool Settled(const MovieWidget& movie)
{
    int frames = movie.framesRendered();
    QElapsedTimer still;
    still.start();
    return QTest::qWaitFor(
        [&] {
            if (movie.framesRendered() != frames) {
                frames = movie.framesRendered();
                still.start();
            }
            return still.elapsed() >= 300;
        },
        Timeout);
}

bool MoreFrames(const MovieWidget& movie, int count)
{
    const int until = movie.framesRendered() + count;
    return QTest::qWaitFor([&] { return movie.framesRendered() >= until; }, Timeout);
}

} // namespace

class TestGlMovie : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void picturesOnScreen_data();
    void picturesOnScreen();
    void pausedAndResumed();
    void menuOverPicture();
    void captureEqualsScreen();
    void focusMarkOnScreenOnly();
    void fullScreen();
    void teardownWhilePlaying();
    void movedToAnotherWindowPlaysOn();
    // Last: after it, movies draw in software.
    void lostContextFallsBackToSoftware();

private:
    MovieWidget* show(Surface& window, const QString& file, bool autoStart = true, QSize size = MovieSize);
    // The 4:3 movie shown, played for `frames` frames and paused; null when it does not get there.
    MovieWidget* showPaused(Surface& window, int frames);
    QString fixture(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestGlMovie::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Left to itself, the program draws in software on llvmpipe.
    const OpenGlOffer offer = AskForOpenGl();
    QVERIFY2(offer.made, "no OpenGL context on this X server");
    QVERIFY2(IsSoftwareRenderer(offer.renderer), offer.renderer.constData());
    QCOMPARE(ChooseMovieRendering(QByteArray(), offer).rendering, MovieRendering::Software);
    // Asked for, it draws by OpenGL all the same.
    qputenv("KORVALO_RENDER", "gl");
    QCOMPARE(MovieRenderingInUse(), MovieRendering::OpenGl);

    const struct {
        const char* name;
        FlvFixtureOptions options;
    } fixtures[] = {
        {"four-three.flv", {FlvCodecs::H264Aac, 4, {320, 240}}},
        {"wide.flv", {FlvCodecs::H264Aac, 4, {320, 180}}},
        {"sorenson.flv", {FlvCodecs::SorensonMp3, 4, {320, 240}}},
    };
    for (const auto& fixture : fixtures) {
        QString error;
        QVERIFY2(!MakeFlvFixture(m_dir.filePath(fixture.name), fixture.options, &error).isEmpty(), qPrintable(error));
    }
}

MovieWidget* TestGlMovie::show(Surface& window, const QString& file, bool autoStart, QSize size)
{
    auto* movie = new MovieWidget(std::make_unique<MoviePlayer>(file, autoStart), &window);
    movie->setGeometry(QRect(QPoint(20, 20), size));
    window.resize(size + QSize(40, 40));
    movie->show();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    return movie;
}

MovieWidget* TestGlMovie::showPaused(Surface& window, int frames)
{
    MovieWidget* movie = show(window, fixture("four-three.flv"));
    if (!movie || !MoreFrames(*movie, frames))
        return nullptr;
    movie->togglePause();
    return QTest::qWaitFor([movie] { return movie->isPaused(); }, Timeout) ? movie : nullptr;
}

void TestGlMovie::picturesOnScreen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("video");
    QTest::newRow("4:3, bars above and below") << "four-three.flv" << QSize(320, 240);
    QTest::newRow("16:9, bars above and below") << "wide.flv" << QSize(320, 180);
    QTest::newRow("Sorenson Spark") << "sorenson.flv" << QSize(320, 240);
}

void TestGlMovie::picturesOnScreen()
{
    QFETCH(QString, file);
    QFETCH(QSize, video);
    Surface window;
    MovieWidget* movie = show(window, fixture(file));
    QVERIFY(movie);
    QCOMPARE(movie->player().rendering(), MovieRendering::OpenGl);
    QVERIFY(movie->findChild<QOpenGLWidget*>());
    QVERIFY(MoreFrames(*movie, 10));
    const QRect picture = movie->pictureRect();
    // The picture where its aspect puts it, and black bars: on the screen.
    const QImage shown = OnScreen(*movie, picture);
    const QRect expected = Letterboxed(video, picture.size());
    QVERIFY2(Near(LitBounds(shown), expected),
             qPrintable(QDebug::toString(LitBounds(shown)) + " for " + QDebug::toString(expected)));
    // The bar below it drawn as the bar is.
    const QRect barArea(0, picture.bottom() + 1, movie->width(), MovieWidget::ControlBarHeight);
    const QImage bar = OnScreen(*movie, barArea);
    QVERIFY(!LitBounds(bar).isEmpty());
    QCOMPARE(bar.pixel(bar.width() / 2, 1), movie->findChild<MovieControls*>()->grab().toImage().pixel(bar.width() / 2, 1));
    QVERIFY(movie->message().isEmpty());
}

void TestGlMovie::pausedAndResumed()
{
    Surface window;
    MovieWidget* movie = showPaused(window, 5);
    QVERIFY(movie);
    QVERIFY(Settled(*movie));
    const int frames = movie->framesRendered();
    const QImage still = OnScreen(*movie, movie->pictureRect());
    QTest::qWait(500);
    QCOMPARE(Differing(OnScreen(*movie, movie->pictureRect()), still), 0);
    QCOMPARE(movie->framesRendered(), frames);
    movie->togglePause();
    QVERIFY(MoreFrames(*movie, 10));
    QTRY_VERIFY_WITH_TIMEOUT(Differing(OnScreen(*movie, movie->pictureRect()), still) > 100, Timeout);
}

void TestGlMovie::menuOverPicture()
{
    Surface window;
    MovieWidget* movie = showPaused(window, 5);
    QVERIFY(movie);
    QMenu menu;
    for (const char* text : {"Open FLV File", "Open FLV URL", "Exit"})
        menu.addAction(QString::fromLatin1(text));
    menu.popup(movie->mapToGlobal(QPoint(100, 100)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // The menu as it draws itself, over the picture, on the screen.
    QTRY_COMPARE_WITH_TIMEOUT(Differing(OnScreen(menu, menu.rect()), menu.grab().toImage().convertToFormat(QImage::Format_RGB32)), 0,
                              Timeout);
    menu.close();
    // And the picture where it was once it has gone.
    QTRY_VERIFY_WITH_TIMEOUT(Near(LitBounds(OnScreen(*movie, movie->pictureRect())),
                                  Letterboxed({320, 240}, movie->pictureRect().size())),
                             Timeout);
}

void TestGlMovie::captureEqualsScreen()
{
    Surface window;
    MovieWidget* movie = showPaused(window, 10);
    QVERIFY(movie);
    QVERIFY(Settled(*movie));
    // As the ScreenShot command takes it: a grab of a window around the movie.
    const QRect picture = movie->pictureRect().translated(movie->pos());
    const QImage captured = window.grab(picture).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = OnScreen(window, picture);
    QVERIFY(!LitBounds(captured).isEmpty());
    QCOMPARE(Differing(captured, shown), 0);
}

void TestGlMovie::focusMarkOnScreenOnly()
{
    Surface window;
    MovieWidget* movie = showPaused(window, 5);
    QVERIFY(movie);
    window.activateWindow();
    movie->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(movie->hasFocus(), Timeout);
    const QColor mark = movie->palette().color(QPalette::Highlight);
    // The edge of the picture, in the black bar beside the 4:3 picture: the
    // mark on the screen...
    const QRect edge(0, movie->pictureRect().height() / 2, 1, 1);
    QVERIFY(Letterboxed({320, 240}, movie->pictureRect().size()).left() > 4);
    QTRY_COMPARE_WITH_TIMEOUT(QColor(OnScreen(*movie, edge).pixel(0, 0)), mark, Timeout);
    // ...and not in a capture, which keeps the picture's own pixels.
    const QImage captured = window.grab(edge.translated(movie->pos())).toImage();
    QVERIFY(IsBlack(captured.pixel(0, 0)));
    // Gone from the screen with the focus.
    movie->clearFocus();
    QTRY_VERIFY_WITH_TIMEOUT(IsBlack(OnScreen(*movie, edge).pixel(0, 0)), Timeout);
}

void TestGlMovie::fullScreen()
{
    Surface window;
    auto* movie = new MovieWidget(std::make_unique<MoviePlayer>(fixture("four-three.flv"), true), &window);
    // As the full-screen window has it: keys close it, so no focus mark.
    movie->setTakesKeys(false);
    auto* fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(movie);
    window.setGeometry(window.screen()->geometry());
    window.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(movie->size(), window.screen()->size(), Timeout);
    QVERIFY(MoreFrames(*movie, 10));
    const QImage shown = OnScreen(*movie, movie->pictureRect());
    const QRect expected = Letterboxed({320, 240}, movie->pictureRect().size());
    QVERIFY2(Near(LitBounds(shown), expected),
             qPrintable(QDebug::toString(LitBounds(shown)) + " for " + QDebug::toString(expected)));
}

void TestGlMovie::teardownWhilePlaying()
{
    for (int i = 0; i < 5; ++i) {
        Surface window;
        MovieWidget* movie = show(window, fixture(i % 2 ? "wide.flv" : "four-three.flv"));
        QVERIFY(movie);
        QVERIFY(MoreFrames(*movie, 3));
        // Gone with its window, playing.
    }
    // Paused and playing movies go with their renderer freed in its context.
    Surface window;
    MovieWidget* movie = show(window, fixture("four-three.flv"), false);
    QVERIFY(movie);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    delete movie;
    movie = show(window, fixture("wide.flv"));
    QVERIFY(MoreFrames(*movie, 5));
}

void TestGlMovie::movedToAnotherWindowPlaysOn()
{
    Surface first;
    MovieWidget* movie = show(first, fixture("four-three.flv"));
    QVERIFY(movie);
    QVERIFY(MoreFrames(*movie, 5));
    // Another window makes the picture's GL context anew.
    Surface second;
    second.resize(first.size());
    movie->setParent(&second);
    movie->move(20, 20);
    movie->show();
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QVERIFY(MoreFrames(*movie, 10));
    QTRY_VERIFY_WITH_TIMEOUT(Near(LitBounds(OnScreen(*movie, movie->pictureRect())),
                                  Letterboxed({320, 240}, movie->pictureRect().size())),
                             Timeout);
    QVERIFY(movie->message().isEmpty());
}

void TestGlMovie::lostContextFallsBackToSoftware()
{
    Surface window;
    MovieWidget* movie = show(window, fixture("four-three.flv"));
    QVERIFY(movie);
    QVERIFY(MoreFrames(*movie, 5));
    auto* picture = movie->findChild<QOpenGLWidget*>();
    QVERIFY(picture);
    // As paintGL finds a lost context.
    QMetaObject::invokeMethod(picture, "contextFailed", Q_ARG(QString, QStringLiteral("lost in the test")));
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), Timeout);
    QVERIFY(!picture->isVisible());
    QCOMPARE(MovieRenderingInUse(), MovieRendering::Software);
    // The message is drawn where the picture was.
    QTRY_VERIFY_WITH_TIMEOUT(!LitBounds(OnScreen(*movie, movie->pictureRect())).isEmpty(), Timeout);

    // The next movie draws in software, and plays.
    delete movie;
    movie = show(window, fixture("wide.flv"));
    QCOMPARE(movie->player().rendering(), MovieRendering::Software);
    QVERIFY(!movie->findChild<QOpenGLWidget*>());
    QVERIFY(MoreFrames(*movie, 10));
    QTRY_VERIFY_WITH_TIMEOUT(Near(LitBounds(OnScreen(*movie, movie->pictureRect())),
                                  Letterboxed({320, 180}, movie->pictureRect().size())),
                             Timeout);
}

int main(int argc, char* argv[])
{
    // As the program starts.
    PreferEglOnX11();
    QApplication app(argc, argv);
    TestGlMovie test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_glmovie.moc"
