/*
 * Shows a real MovieControls bar under the installed widget styles and judges it by its pixels.
 * The tests grab a button or label, take its commonest colour as the background and count the
 * pixels that contrast with it strongly enough. The icon tests do so with and without a dark icon
 * theme written to a temporary folder, and the greying test compares the bar enabled and disabled.
 * A last test clicks on the seek bar and compares handle, signal and clicked spot. Style and icon
 * theme belong to the whole application, so each styled bar is built only after they are set.
 */
#include "platform/movie/moviecontrols.h"
#include "support/windowleakcheck.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white; alpha is ignored.
double Luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        // Dark values follow a straight line, the others a power curve; with 8-bit channels the
        // line covers 0 to 10.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The order of the colours does not matter. Equal colours give 1, black and white (1 + 0.05) / (0
// + 0.05) = 21; the added 0.05 also keeps black from causing a division by zero.
double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels of the control that stand out from its background (its commonest
// colour) at least by the given contrast ratio; 4.5 is as clearly as text must.
int ClearPixels(QWidget* control, double ratio = 4.5)
{
    // RGB32 makes the pixels opaque, so the same colour always counts under the same key.
    const QImage image = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // No opaque pixel has the value 0, so its count reads as 0 and the first colour met replaces
    // it.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    int clear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The background against itself gives 1, below both ratios used here, so it is never
            // counted.
            if (Contrast(image.pixel(x, y), background) >= ratio)
                ++clear;
        }
    }
    return clear;
}

// An icon theme whose media icons are dark, as a desktop's light theme has
// them: a style that takes its icons from the theme gets these.
void MakeDarkIconTheme(const QString& root)
{
    const QString folder = root + "/dark/16x16/actions";
    QDir().mkpath(folder);
    QFile index(root + "/dark/index.theme");
    if (index.open(QIODevice::WriteOnly))
        index.write("[Icon Theme]\nName=dark\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
    QPixmap dark(16, 16);
    // This colour has a luminance of about 0.033, so even on pure black its contrast is only 0.083
    // / 0.05, about 1.7. A button that took such an icon would have no pixel reaching 4.5.
    dark.fill(QColor(46, 52, 54));
    for (const char* name : {"media-playback-start", "media-playback-pause", "audio-volume-high", "audio-volume-medium",
                             "audio-volume-muted"})
        dark.save(folder + "/" + name + ".png");
}

} // namespace

// Every button of the control bar can be seen on the dark bar, whatever the
// user's style, playing or paused, muted or not.
class TestMovieControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void iconsStandOutFromTheBar_data();
    void iconsStandOutFromTheBar();
    void playAndPauseLookDifferent_data();
    void playAndPauseLookDifferent();
    void disabledBarIsGreyed_data();
    void disabledBarIsGreyed();
    void clickOnSeekBarSeeksThere_data();
    void clickOnSeekBarSeeksThere();

private:
    // Null if the window did not show in time; callers must check before using it.
    std::unique_ptr<MovieControls> makeControls(const QString& style, const QString& iconTheme);
    QString m_startStyle;
    QTemporaryDir m_themes;
    WindowLeakCheck m_windows;
};

void TestMovieControls::init()
{
    m_windows.start();
}

void TestMovieControls::cleanup()
{
    // The test function has returned by now and its bar is destroyed, so a window still found here
    // was left behind by that row.
    QVERIFY(m_windows.noneLeft());
}

void TestMovieControls::initTestCase()
{
    // Kept by name, because QApplication owns the style object and replaces it when a row sets
    // another.
    m_startStyle = QApplication::style()->name();
    QVERIFY(m_themes.isValid());
    MakeDarkIconTheme(m_themes.path());
    // Added to the paths already there, so the system's own themes can still be found.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << m_themes.path());
}

void TestMovieControls::cleanupTestCase()
{
    QApplication::setStyle(m_startStyle);
}

std::unique_ptr<MovieControls> TestMovieControls::makeControls(const QString& style, const QString& iconTheme)
{
    // Theme and style come before the bar is made, so that it is built under them.
    QIcon::setThemeName(iconTheme);
    QApplication::setStyle(style);
    auto controls = std::make_unique<MovieControls>();
    // Away from the pointer: a button under it is drawn raised, on another background.
    QCursor::setPos(0, 0);
    controls->setGeometry(200, 200, 500, MovieControls::Height);
    controls->show();
    // QVERIFY cannot be used in a function that returns a value, so failure is passed on as null.
    if (!QTest::qWaitForWindowExposed(controls.get()))
        return nullptr;
    return controls;
}

void TestMovieControls::iconsStandOutFromTheBar_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("iconTheme");
    QTest::addColumn<QString>("button");
    // Means paused for the playPause button and muted for the mute button.
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("pointerOver");

    for (const QString& style : QStyleFactory::keys()) {
        for (const QString& theme : {QString(), QStringLiteral("dark")}) {
            const QByteArray name = style.toUtf8() + (theme.isEmpty() ? "" : ", dark icon theme");
            QTest::newRow(name + ", paused") << style << theme << "playPause" << true << false;
            QTest::newRow(name + ", playing") << style << theme << "playPause" << false << false;
            QTest::newRow(name + ", muted") << style << theme << "mute" << true << false;
            QTest::newRow(name + ", sound on") << style << theme << "mute" << false << false;
        }
        // The pointer rows are made once per style, without the dark theme.
        QTest::newRow(style.toUtf8() + ", paused, pointer over") << style << QString() << "playPause" << true << true;
        QTest::newRow(style.toUtf8() + ", sound on, pointer over") << style << QString() << "mute" << false << true;
    }
}

void TestMovieControls::iconsStandOutFromTheBar()
{
    QFETCH(QString, style);
    QFETCH(QString, iconTheme);
    QFETCH(QString, button);
    QFETCH(bool, on);
    QFETCH(bool, pointerOver);
    auto controls = makeControls(style, iconTheme);
    QVERIFY(controls);
    if (button == "playPause")
        controls->setPaused(on);
    else
        controls->setMuted(on);
    auto* shown = controls->findChild<QToolButton*>(button);
    QVERIFY(shown);
    if (pointerOver) {
        QTest::mouseMove(shown);
        // The move reaches the button through the event loop, so the test waits until the button
        // knows of it.
        QTRY_VERIFY(shown->underMouse());
    }
    const int clear = ClearPixels(shown);
    // Twelve pixels are enough to pass; the test asks that a glyph can be seen, not what shape it
    // has.
    QVERIFY2(clear >= 12, qPrintable(QStringLiteral("%1 clearly visible pixels").arg(clear)));
}

void TestMovieControls::playAndPauseLookDifferent_data()
{
    QTest::addColumn<QString>("style");
    for (const QString& style : QStyleFactory::keys())
        QTest::newRow(style.toUtf8()) << style;
}

void TestMovieControls::playAndPauseLookDifferent()
{
    QFETCH(QString, style);
    auto controls = makeControls(style, QString());
    QVERIFY(controls);
    auto* button = controls->findChild<QToolButton*>("playPause");
    QVERIFY(button);
    // Both pictures come from the same button at the same size, so a difference can only come from
    // its state.
    controls->setPaused(true);
    const QImage paused = button->grab().toImage();
    controls->setPaused(false);
    QVERIFY(button->grab().toImage() != paused);
}

void TestMovieControls::disabledBarIsGreyed_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("part");
    for (const QString& style : QStyleFactory::keys()) {
        // "play" and "pause" are the same button in its two states; "times" is the bar's label.
        for (const char* part : {"play", "pause", "mute", "times"})
            QTest::newRow(style.toUtf8() + ", " + part) << style << part;
    }
}

// A bar that does nothing (the movie failed) is seen to: its glyphs and times
// still show, but none as clearly as a working control's.
void TestMovieControls::disabledBarIsGreyed()
{
    QFETCH(QString, style);
    QFETCH(QString, part);
    auto controls = makeControls(style, QString());
    QVERIFY(controls);
    controls->setPaused(part != "pause");
    // The cast gives both branches a common type, as a label and a tool button pointer have none
    // of their own.
    QWidget* shown = part == "times" ? static_cast<QWidget*>(controls->findChild<QLabel*>())
                   : controls->findChild<QToolButton*>(part == "mute" ? "mute" : "playPause");
    QVERIFY(shown);
    const int working = ClearPixels(shown);
    // Checked first, since a glyph that never showed would pass the greyed test for 4.5 without
    // meaning anything.
    QVERIFY2(working >= 12, qPrintable(QStringLiteral("working: %1 clearly visible pixels").arg(working)));
    controls->setEnabled(false);
    // Only the bar was disabled; the child must have followed.
    QVERIFY(!shown->isEnabled());
    // The two counts box the greyed look in: nothing may reach 4.5, yet at least 12 pixels must
    // reach 1.5.
    const int greyedClear = ClearPixels(shown);
    const int greyedSeen = ClearPixels(shown, 1.5);
    QVERIFY2(greyedClear == 0, qPrintable(QStringLiteral("greyed: %1 pixels as clear as a working one's").arg(greyedClear)));
    QVERIFY2(greyedSeen >= 12, qPrintable(QStringLiteral("greyed: only %1 pixels seen at all").arg(greyedSeen)));
}

void TestMovieControls::clickOnSeekBarSeeksThere_data()
{
    QTest::addColumn<double>("part");
    QTest::newRow("a quarter in") << 0.25;
    QTest::newRow("three quarters in") << 0.75;
    QTest::newRow("near the end") << 0.97;
}

void TestMovieControls::clickOnSeekBarSeeksThere()
{
    QFETCH(double, part);
    MovieControls controls;
    controls.setGeometry(200, 200, 500, MovieControls::Height);
    controls.setDuration(600);
    // 60 of 600 is a tenth of the way, apart from every spot clicked, so the handle has to move to
    // pass.
    controls.setPosition(60);
    controls.show();
    QVERIFY(QTest::qWaitForWindowExposed(&controls));
    auto* seekBar = controls.findChild<QSlider*>("seekBar");
    QVERIFY(seekBar);
    // Made after duration and position are set, so it counts only what the mouse causes.
    QSignalSpy seeks(&controls, &MovieControls::seekRequested);
    const QPoint at(int(seekBar->width() * part), seekBar->height() / 2);
    // Pressed and not yet released: the seek is expected on the press alone.
    QTest::mousePress(seekBar, Qt::LeftButton, {}, at);
    // The handle stands where the bar was clicked, and that is where it seeks.
    QStyleOptionSlider option;
    // Filled in by hand because the slider's own initStyleOption is protected; the style then
    // tells where it draws the handle.
    option.initFrom(seekBar);
    option.orientation = Qt::Horizontal;
    option.minimum = seekBar->minimum();
    option.maximum = seekBar->maximum();
    option.sliderPosition = seekBar->sliderPosition();
    option.sliderValue = seekBar->value();
    const QRect handle = seekBar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, seekBar);
    QVERIFY2(std::abs(handle.center().x() - at.x()) <= 2,
             qPrintable(QStringLiteral("clicked at x %1, handle at %2").arg(at.x()).arg(handle.center().x())));
    QCOMPARE(seeks.count(), 1);
    // The slider counts in thousandths of a second, the signal in seconds.
    QCOMPARE(seeks.first().first().toDouble(), seekBar->sliderPosition() / 1000.0);
    // Within 5 percent, 30 s: a click a quarter in must ask for a time between 120 and 180. The
    // handle's width keeps the position from being an exact share of the bar.
    QVERIFY(std::abs(seeks.first().first().toDouble() - 600 * part) < 600 * 0.05);
    QTest::mouseRelease(seekBar, Qt::LeftButton, {}, at);
    // Letting go must not ask for the same seek again.
    QCOMPARE(seeks.count(), 1);
}

QTEST_MAIN(TestMovieControls)
#include "tst_moviecontrols.moc"
