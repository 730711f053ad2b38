#include "platform/movie/moviewidget.h"
#include "platform/movie/x11framepresenter.h"
#include "support/flvfixture.h"

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

// On a real X server: frames are put on the screen by the movie's render
// thread, and what the user sees must still be what Qt would have drawn.
namespace {

constexpr int Timeout = 10000;
const QSize MovieSize(320, 260);
const QColor Background(0, 160, 0);
const QColor CoverColour(200, 0, 0);

// A plain window of one colour, which shows wherever nothing else is drawn.
class Surface : public QWidget {
public:
    explicit Surface(QWidget* parent = nullptr, const QColor& colour = Background) : QWidget(parent)
    {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, colour);
        setPalette(colours);
        setAutoFillBackground(true);
    }
};

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// What the X server shows of area, in widget's coordinates.
QImage OnScreen(const QWidget& widget, const QRect& area)
{
    const QPoint global = widget.mapToGlobal(area.topLeft());
    return widget.screen()->grabWindow(0, global.x(), global.y(), area.width(), area.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

bool Near(QRgb pixel, const QColor& colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 24 && std::abs(qGreen(pixel) - colour.green()) < 24
        && std::abs(qBlue(pixel) - colour.blue()) < 24;
}

double ShareOf(const QImage& image, const QColor& colour)
{
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            near += Near(image.pixel(x, y), colour);
    return double(near) / (image.width() * image.height());
}

// Pixels of a that are not near the same pixel of b.
int Differing(const QImage& a, const QImage& b)
{
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    if (first.size() != second.size())
        return first.width() * first.height();
    int differing = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            differing += !Near(first.pixel(x, y), QColor(second.pixel(x, y)));
    return differing;
}

double LitShare(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 24;
    return double(lit) / (image.width() * image.height());
}

// Waits until count more frames have been rendered.
bool MoreFrames(const MovieWidget& movie, int count)
{
    const int until = movie.framesRendered() + count;
    return QTest::qWaitFor([&] { return movie.framesRendered() >= until; }, Timeout);
}

// The X server grabbed by a connection of its own: until let go, it serves
// no other client, as a server busy with another program does not.
class ServerGrab {
public:
    ServerGrab() : m_connection(xcb_connect(nullptr, nullptr))
    {
        xcb_grab_server(m_connection);
        // Answered once the grab holds.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~ServerGrab()
    {
        letGo();
        xcb_disconnect(m_connection);
    }
    // From any thread.
    void letGo()
    {
        if (m_held.exchange(false)) {
            xcb_ungrab_server(m_connection);
            xcb_flush(m_connection);
        }
    }
    bool held() const { return m_held; }

private:
    xcb_connection_t* m_connection;
    std::atomic<bool> m_held = true;
};

// Whether a thread of this process sleeps, as one waiting for the X server does.
bool Sleeps(pid_t thread)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state follows the name, which is in parentheses.
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line[state] == 'S';
}

} // namespace

class TestMoviePresenter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void framesReachTheScreenPastQt();
    void pictureCoveredByAWidgetIsLeftToQt();
    void movedPictureLeavesNoFrameBehind_data();
    void movedPictureLeavesNoFrameBehind();
    void focusMarkStaysOverTheFrames();
    void pausedPictureComesBackWhole();
    void closingWhilePlayingIsSafe();
    void targetIsSetWhileTheServerHoldsAFrame_data();
    void targetIsSetWhileTheServerHoldsAFrame();

private:
    MovieWidget* play(QWidget& parent, QPoint at = {});

    QTemporaryDir m_dir;
    QString m_movie;
};

void TestMoviePresenter::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(m_dir.isValid());
    m_movie = m_dir.filePath("movie.flv");
    QString error;
    QVERIFY2(!MakeFlvFixture(m_movie, {FlvCodecs::H264Aac, 8, {320, 240}}, &error).isEmpty(), qPrintable(error));
}

MovieWidget* TestMoviePresenter::play(QWidget& parent, QPoint at)
{
    auto* movie = new MovieWidget(std::make_unique<MoviePlayer>(m_movie, true), &parent);
    movie->setGeometry(QRect(at, MovieSize));
    QWidget* window = parent.window();
    window->move(0, 0);
    window->show();
    if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitFor([&] { return movie->framesRendered() > 3; }, Timeout))
        return nullptr;
    return movie;
}

void TestMoviePresenter::framesReachTheScreenPastQt()
{
    Surface surface;
    surface.resize(400, 300);
    MovieWidget* movie = play(surface);
    QVERIFY(movie);
    PaintCounter counter;
    movie->installEventFilter(&counter);
    const QImage before = OnScreen(*movie, movie->pictureRect());
    QVERIFY(MoreFrames(*movie, 20));
    // Qt drew few of those frames, if any, yet the screen shows them.
    QVERIFY2(counter.paints < 5, qPrintable(QString::number(counter.paints)));
    const QImage after = OnScreen(*movie, movie->pictureRect());
    QVERIFY(after != before);
    QVERIFY(LitShare(after) > 0.5);
    // A grab still draws the picture.
    QVERIFY(LitShare(movie->grab(movie->pictureRect()).toImage()) > 0.5);
}

void TestMoviePresenter::pictureCoveredByAWidgetIsLeftToQt()
{
    Surface surface;
    surface.resize(400, 300);
    MovieWidget* movie = play(surface);
    QVERIFY(movie);
    auto* cover = new Surface(&surface, CoverColour);
    cover->setGeometry(100, 80, 120, 80);
    cover->show();
    cover->raise();
    QVERIFY(MoreFrames(*movie, 20));
    const QImage covered = OnScreen(*cover, cover->rect());
    QVERIFY2(ShareOf(covered, CoverColour) > 0.98, qPrintable(QString::number(ShareOf(covered, CoverColour))));
    // The rest of the picture still plays.
    const QImage before = OnScreen(*movie, movie->pictureRect());
    QVERIFY(MoreFrames(*movie, 10));
    QTRY_VERIFY_WITH_TIMEOUT(OnScreen(*movie, movie->pictureRect()) != before, Timeout);
    QVERIFY(ShareOf(OnScreen(*cover, cover->rect()), CoverColour) > 0.98);
}

void TestMoviePresenter::movedPictureLeavesNoFrameBehind_data()
{
    QTest::addColumn<bool>("parentMoves");
    QTest::newRow("the movie moves") << false;
    QTest::newRow("its parent moves") << true;
}

void TestMoviePresenter::movedPictureLeavesNoFrameBehind()
{
    QFETCH(bool, parentMoves);
    Surface surface;
    surface.resize(800, 300);
    // Not filled: the surface shows through it.
    auto* holder = new QWidget(&surface);
    holder->setGeometry(0, 0, parentMoves ? 400 : 800, 300);
    MovieWidget* movie = play(*holder);
    QVERIFY(movie);
    const QRect oldPlace = movie->geometry();
    if (parentMoves)
        holder->move(420, 0);
    else
        movie->move(420, 0);
    QVERIFY(MoreFrames(*movie, 20));
    const QImage left = OnScreen(surface, oldPlace);
    QVERIFY2(ShareOf(left, Background) > 0.98, qPrintable(QString::number(ShareOf(left, Background))));
    QVERIFY(LitShare(OnScreen(*movie, movie->pictureRect())) > 0.5);
}

void TestMoviePresenter::focusMarkStaysOverTheFrames()
{
    Surface surface;
    surface.resize(400, 300);
    MovieWidget* movie = play(surface);
    QVERIFY(movie);
    surface.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&surface));
    movie->setFocus();
    QTRY_VERIFY(movie->hasFocus());
    const QColor highlight = movie->palette().color(QPalette::Highlight);
    const QRect topEdge(0, 0, movie->pictureRect().width(), 2);
    // Frame after frame, the mark stays.
    for (int shot = 0; shot < 5; ++shot) {
        QVERIFY(MoreFrames(*movie, 3));
        const QImage edge = OnScreen(*movie, topEdge);
        QVERIFY2(ShareOf(edge, highlight) > 0.9, qPrintable(QString::number(ShareOf(edge, highlight))));
    }
    movie->clearFocus();
    QVERIFY(MoreFrames(*movie, 5));
    QTRY_VERIFY_WITH_TIMEOUT(ShareOf(OnScreen(*movie, topEdge), highlight) < 0.5, Timeout);
}

void TestMoviePresenter::pausedPictureComesBackWhole()
{
    Surface surface;
    surface.resize(400, 300);
    MovieWidget* movie = play(surface);
    QVERIFY(movie);
    // Well past the first frame, which Qt drew: the test picture's seconds
    // counter, on the right, has moved on.
    QVERIFY(MoreFrames(*movie, 30));
    movie->togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(movie->isPaused(), Timeout);
    // Settled once the screen shows the frame that stays, as Qt draws it.
    const QRect counter(230, 80, 80, 80);
    QTRY_VERIFY_WITH_TIMEOUT(Differing(OnScreen(*movie, counter), movie->grab(counter).toImage()) == 0, Timeout);
    const QImage paused = OnScreen(*movie, counter);
    {
        // A window over the picture, then gone: the window system shows Qt's copy there.
        Surface over(nullptr, CoverColour);
        over.setWindowFlags(Qt::ToolTip);
        over.setGeometry(QRect(movie->mapToGlobal(counter.topLeft()), counter.size()));
        over.show();
        QVERIFY(QTest::qWaitForWindowExposed(&over));
        QTRY_VERIFY_WITH_TIMEOUT(ShareOf(OnScreen(*movie, counter), CoverColour) > 0.9, Timeout);
    }
    // Qt's copy comes back whole, not a black or stale area.
    const int few = counter.width() * counter.height() / 100;
    QTRY_VERIFY2_WITH_TIMEOUT(Differing(OnScreen(*movie, counter), paused) < few,
                              qPrintable(QString::number(Differing(OnScreen(*movie, counter), paused))), Timeout);
}

void TestMoviePresenter::closingWhilePlayingIsSafe()
{
    for (int round = 0; round < 3; ++round) {
        auto surface = std::make_unique<Surface>();
        surface->resize(400, 300);
        MovieWidget* movie = play(*surface);
        QVERIFY(movie);
        QVERIFY(MoreFrames(*movie, 5));
        surface.reset();
    }
    Surface surface;
    surface.resize(400, 300);
    MovieWidget* movie = play(surface);
    QVERIFY(movie);
    QVERIFY(MoreFrames(*movie, 10));
    QVERIFY(LitShare(OnScreen(*movie, movie->pictureRect())) > 0.5);
}

void TestMoviePresenter::targetIsSetWhileTheServerHoldsAFrame_data()
{
    QTest::addColumn<QPoint>("moveBy");
    // As the widget sets it for every frame.
    QTest::newRow("unchanged") << QPoint();
    QTest::newRow("moved") << QPoint(20, 0);
}

void TestMoviePresenter::targetIsSetWhileTheServerHoldsAFrame()
{
    QFETCH(QPoint, moveBy);
    Surface surface;
    surface.resize(400, 300);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    const std::shared_ptr<X11FramePresenter> presenter = X11FramePresenter::Create();
    QVERIFY(presenter);
    const auto window = unsigned(surface.winId());
    const QRect area(10, 10, 160, 120);
    presenter->setTarget(window, area, {}, 0);

    // The render thread: a frame put on the screen, then another one once told.
    std::mutex mutex;
    std::condition_variable changed;
    bool firstShown = false;
    bool putAnother = false;
    pid_t renderThread = 0;
    std::atomic<bool> putting = false;
    std::thread render([&] {
        const FramePresenter::Memory memory = presenter->allocate(std::size_t(area.width()) * 4 * area.height());
        QImage frame(memory.pixels, area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);
        if (memory.pixels)
            frame.fill(Qt::white);
        const bool shown = memory.pixels && presenter->present(frame, memory.id);
        std::unique_lock lock(mutex);
        firstShown = shown;
        renderThread = gettid();
        changed.notify_all();
        changed.wait(lock, [&] { return putAnother; });
        lock.unlock();
        putting = true;
        presenter->present(frame, memory.id);
        presenter->release(memory);
    });
    const auto tellRenderThread = [&] {
        {
            const std::lock_guard lock(mutex);
            putAnother = true;
        }
        changed.notify_all();
    };
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return renderThread != 0; });
    }
    if (!firstShown) {
        tellRenderThread();
        render.join();
        QFAIL("the presenter shows no frame in this window");
    }

    // The next frame waits for a server that serves nobody else. Let go after
    // a while whatever happens, so a target that waits cannot hang the test.
    // No events are processed meanwhile: Qt may wait for the server too.
    ServerGrab grab;
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(doneMutex);
        doneChanged.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
        grab.letGo();
    });
    tellRenderThread();
    QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!(putting && Sleeps(renderThread)) && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool waits = !deadline.hasExpired();
    presenter->setTarget(window, area.translated(moveBy), {}, 0);
    const bool setWhileHeld = grab.held();
    {
        const std::lock_guard lock(doneMutex);
        done = true;
    }
    doneChanged.notify_all();
    watchdog.join();
    render.join();
    QVERIFY(waits);
    QVERIFY2(setWhileHeld, "setting the target waited for the X server");
    presenter->setTarget(0, {}, {}, 0);
}

QTEST_MAIN(TestMoviePresenter)
#include "tst_moviepresenter.moc"
