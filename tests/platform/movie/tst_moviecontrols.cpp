/*
 * Drives a MovieControls bar from three sides and checks what comes of it: its look, by counting
 * contrasting pixels in grabbed pictures; its seek bar, by mouse presses; and its accessible
 * interfaces, by the calls a screen reader would make. Setters put the bar in a state, and signal
 * spies count what it asks for in return. The tests of looks go through makeControls, which
 * changes the application's style and icon theme; the style found at the start is put back at the
 * end.
 */
#include "platform/movie/moviecontrols.h"
#include "support/windowleakcheck.h"

#include <QAccessible>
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

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Each channel is made
// linear before the three are weighted, green the most.
double Luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        // The darkest values lie on a straight line, the others on a power curve: 10 / 255 is
        // 0.0392 and still linear, 11 / 255 is 0.0431 and not.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The WCAG contrast ratio, the same whichever colour comes first. It runs from 1 for equal colours
// to 1.05 / 0.05 = 21 for black and white; the added 0.05 keeps black from dividing by zero.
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
    // One format without transparency makes equal colours equal as hash keys.
    const QImage image = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // Zero is no pixel's value here, since RGB32 pixels read as opaque. Its count is therefore 0,
    // and the first colour met replaces it.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    int clear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The background's contrast with itself is 1, so it is not counted at any ratio above
            // that.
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
    // The path below the theme's folder must be the one index.theme lists under Directories, or
    // the icons are not found.
    const QString folder = root + "/dark/16x16/actions";
    QDir().mkpath(folder);
    QFile index(root + "/dark/index.theme");
    if (index.open(QIODevice::WriteOnly))
        index.write("[Icon Theme]\nName=dark\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
    QPixmap dark(16, 16);
    // This grey has a luminance of about 0.033, so even on pure black its contrast is only 0.083 /
    // 0.05, about 1.7. A button drawn with such an icon on a dark bar has no pixel that reaches
    // 4.5.
    dark.fill(QColor(46, 52, 54));
    for (const char* name : {"media-playback-start", "media-playback-pause", "audio-volume-high", "audio-volume-medium",
                             "audio-volume-muted"})
        dark.save(folder + "/" + name + ".png");
}

// The bar's controls as a screen reader reaches them.
QAccessibleInterface* Reader(MovieControls& controls, const char* control)
{
    // Finds the control by its object name and gives null if there is none. The interface belongs
    // to Qt's accessibility cache, so callers must not delete it.
    auto* widget = controls.findChild<QWidget*>(QLatin1String(control));
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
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
    void controlsAreNamed_data();
    void controlsAreNamed();
    void buttonsTellWhetherOn_data();
    void buttonsTellWhetherOn();
    void buttonActionsClick_data();
    void buttonActionsClick();
    void positionReadInSeconds_data();
    void positionReadInSeconds();
    void readerSetsPosition_data();
    void readerSetsPosition();
    void readerSetsVolume_data();
    void readerSetsVolume();

private:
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
    // The bar a test made is destroyed when the test function returns, which is before this runs,
    // so any window counted here was left behind.
    QVERIFY(m_windows.noneLeft());
}

void TestMovieControls::initTestCase()
{
    // Noted before a test changes the style, so that cleanupTestCase can put it back.
    m_startStyle = QApplication::style()->name();
    QVERIFY(m_themes.isValid());
    MakeDarkIconTheme(m_themes.path());
    // The folder is added to the search paths, not put in their place, so the platform's own
    // themes are still found.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << m_themes.path());
}

void TestMovieControls::cleanupTestCase()
{
    QApplication::setStyle(m_startStyle);
}

// Gives a shown bar in the wanted style and icon theme, or null if its window was not exposed in
// time. Both settings belong to the whole application and are made before the bar exists, so that
// it is built under them. Callers check for null themselves, because QVERIFY returns without a
// value and cannot be used here.
std::unique_ptr<MovieControls> TestMovieControls::makeControls(const QString& style, const QString& iconTheme)
{
    QIcon::setThemeName(iconTheme);
    QApplication::setStyle(style);
    auto controls = std::make_unique<MovieControls>();
    // Away from the pointer: a button under it is drawn raised, on another background.
    QCursor::setPos(0, 0);
    // Placed clear of the corner the pointer was sent to.
    controls->setGeometry(200, 200, 500, MovieControls::Height);
    controls->show();
    if (!QTest::qWaitForWindowExposed(controls.get()))
        return nullptr;
    return controls;
}

void TestMovieControls::iconsStandOutFromTheBar_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("iconTheme");
    QTest::addColumn<QString>("button");
    // For playPause this means paused, for mute it means muted.
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("pointerOver");

    // The styles are those this machine offers, so the number of rows varies: ten for each style,
    // four with each of two icon themes and two with the pointer over the button.
    for (const QString& style : QStyleFactory::keys()) {
        for (const QString& theme : {QString(), QStringLiteral("dark")}) {
            const QByteArray name = style.toUtf8() + (theme.isEmpty() ? "" : ", dark icon theme");
            QTest::newRow(name + ", paused") << style << theme << "playPause" << true << false;
            QTest::newRow(name + ", playing") << style << theme << "playPause" << false << false;
            QTest::newRow(name + ", muted") << style << theme << "mute" << true << false;
            QTest::newRow(name + ", sound on") << style << theme << "mute" << false << false;
        }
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
        // The button learns of the pointer through an event, so the picture has to wait until it
        // counts as hovered; taken sooner, it could show the plain button.
        QTRY_VERIFY(shown->underMouse());
    }
    const int clear = ClearPixels(shown);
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
    // Both states are set explicitly, so the test does not lean on the one a new bar starts in.
    // Button and size stay the same, which leaves the state alone to make the pictures differ.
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
    // Only the pause row needs a playing movie. The play and pause rows look at the same button,
    // told apart by this state.
    controls->setPaused(part != "pause");
    QWidget* shown = part == "times" ? static_cast<QWidget*>(controls->findChild<QLabel*>())
                   : controls->findChild<QToolButton*>(part == "mute" ? "mute" : "playPause");
    QVERIFY(shown);
    // Counted while the bar works, to prove that the part is drawn at all; otherwise an empty
    // picture would pass the check for no clear pixels below.
    const int working = ClearPixels(shown);
    QVERIFY2(working >= 12, qPrintable(QStringLiteral("working: %1 clearly visible pixels").arg(working)));
    controls->setEnabled(false);
    QVERIFY(!shown->isEnabled());
    const int greyedClear = ClearPixels(shown);
    // Measured twice at different ratios: nothing may reach 4.5 any more, yet at least 12 pixels
    // must still reach 1.5, so the part is faded and not gone.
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
    // At 60 of 600 seconds the handle starts a tenth of the way in, away from every point clicked,
    // so it must move to pass.
    controls.setPosition(60);
    controls.show();
    QVERIFY(QTest::qWaitForWindowExposed(&controls));
    auto* seekBar = controls.findChild<QSlider*>("seekBar");
    QVERIFY(seekBar);
    QSignalSpy seeks(&controls, &MovieControls::seekRequested);
    const QPoint at(int(seekBar->width() * part), seekBar->height() / 2);
    // Only the press is sent here: the handle and the seek are checked while the button is still
    // down.
    QTest::mousePress(seekBar, Qt::LeftButton, {}, at);
    // The handle stands where the bar was clicked, and that is where it seeks.
    QStyleOptionSlider option;
    // QSlider's own initStyleOption is protected, so the fields that decide where the style puts
    // the handle are copied by hand.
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
    // The slider counts milliseconds and the signal carries seconds.
    QCOMPARE(seeks.first().first().toDouble(), seekBar->sliderPosition() / 1000.0);
    // The handle's width shortens its travel, so a share of the bar's width is not exactly that
    // share of the movie. Five percent, 30 seconds, is allowed: a click at a quarter must seek
    // between 120 and 180.
    QVERIFY(std::abs(seeks.first().first().toDouble() - 600 * part) < 600 * 0.05);
    QTest::mouseRelease(seekBar, Qt::LeftButton, {}, at);
    // Letting go must not seek a second time.
    QCOMPARE(seeks.count(), 1);
}

void TestMovieControls::controlsAreNamed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    // The name stays Play in both states; whether the movie plays is told by the checked state,
    // tested below.
    QTest::newRow("play and pause") << "playPause" << "Play" << QAccessible::CheckBox;
    QTest::newRow("seek bar") << "seekBar" << "Position" << QAccessible::Slider;
    QTest::newRow("mute") << "mute" << "Mute" << QAccessible::CheckBox;
    QTest::newRow("volume") << "volume" << "Volume" << QAccessible::Slider;
}

void TestMovieControls::controlsAreNamed()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    MovieControls controls;
    QAccessibleInterface* reader = Reader(controls, qPrintable(control));
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Name), name);
    QCOMPARE(reader->role(), role);
}

void TestMovieControls::buttonsTellWhetherOn_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("on");
    QTest::newRow("playing") << "playPause" << true;
    QTest::newRow("paused") << "playPause" << false;
    QTest::newRow("muted") << "mute" << true;
    QTest::newRow("sound on") << "mute" << false;
}

// Checked while the movie plays, or while its sound is muted. (That a reader
// is told of the change is seen over AT-SPI, in e2e_reader_controls: only a
// platform with an accessibility bridge passes events on.)
void TestMovieControls::buttonsTellWhetherOn()
{
    QFETCH(QString, control);
    QFETCH(bool, on);
    MovieControls controls;
    auto set = [&](bool value) {
        // Checked means playing, the opposite of paused, so the value is turned round for this
        // button but not for mute.
        if (control == "playPause")
            controls.setPaused(!value);
        else
            controls.setMuted(value);
    };
    QAccessibleInterface* reader = Reader(controls, qPrintable(control));
    QVERIFY(reader);
    set(!on);
    QVERIFY(reader->state().checkable);
    // The opposite state is set and read first, so the check after it sees a real change, whatever
    // a new bar starts with.
    QCOMPARE(bool(reader->state().checked), !on);
    set(on);
    QCOMPARE(bool(reader->state().checked), on);
    // Pressed only while held down, as Qt tells any button.
    QCOMPARE(bool(reader->state().pressed), false);
}

void TestMovieControls::buttonActionsClick_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("clicks");
    for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        QTest::newRow(qPrintable("play and pause, " + action)) << "playPause" << action << true << 1;
        QTest::newRow(qPrintable("mute, " + action)) << "mute" << action << true << 1;
    }
    QTest::newRow("play and pause, greyed") << "playPause" << QAccessibleActionInterface::pressAction() << false << 0;
    QTest::newRow("mute, greyed") << "mute" << QAccessibleActionInterface::toggleAction() << false << 0;
}

// The reader's press does what a click does; not on a bar that is greyed.
void TestMovieControls::buttonActionsClick()
{
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(bool, enabled);
    QFETCH(int, clicks);
    MovieControls controls;
    controls.setEnabled(enabled);
    // Both signals must keep the same signature, or this choice between their member pointers does
    // not compile.
    QSignalSpy clicked(&controls, control == "mute" ? &MovieControls::muteClicked : &MovieControls::playPauseClicked);
    QAccessibleInterface* reader = Reader(controls, qPrintable(control));
    QVERIFY(reader);
    QVERIFY(reader->actionInterface());
    QCOMPARE(reader->actionInterface()->actionNames().contains(action), enabled);
    // Called on a greyed bar too, where the action is not even listed: it must still click
    // nothing.
    reader->actionInterface()->doAction(action);
    QCOMPARE(clicked.count(), clicks);
}

void TestMovieControls::positionReadInSeconds_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("position");
    QTest::newRow("no length yet") << 0.0 << 0.0;
    QTest::newRow("at the start") << 30.0 << 0.0;
    // Kept as 61250 of 600500 milliseconds, and to be read back as 61.25, so fractions of a second
    // must survive the conversion.
    QTest::newRow("a minute in") << 600.5 << 61.25;
    QTest::newRow("at the end") << 600.5 << 600.5;
    QTest::newRow("past an hour") << 7200.0 << 3725.4;
}

// The seek bar counts milliseconds; a reader gets seconds, the volume percent.
void TestMovieControls::positionReadInSeconds()
{
    QFETCH(double, duration);
    QFETCH(double, position);
    MovieControls controls;
    controls.setDuration(duration);
    controls.setPosition(position);
    controls.setVolume(35);
    QAccessibleInterface* reader = Reader(controls, "seekBar");
    QVERIFY(reader);
    QAccessibleValueInterface* value = reader->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toDouble(), position);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), duration);
    // One second, whatever the movie's length.
    QCOMPARE(value->minimumStepSize().toDouble(), 1.0);
    QAccessibleValueInterface* volume = Reader(controls, "volume")->valueInterface();
    QVERIFY(volume);
    QCOMPARE(volume->currentValue().toDouble(), 35.0);
    QCOMPARE(volume->minimumValue().toDouble(), 0.0);
    QCOMPARE(volume->maximumValue().toDouble(), 100.0);
}

void TestMovieControls::readerSetsPosition_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QVariant>("wanted");
    QTest::addColumn<double>("sought"); // below 0: no seek
    QTest::newRow("within the movie") << 600.0 << true << QVariant(123.4) << 123.4;
    QTest::newRow("whole seconds") << 600.0 << true << QVariant(42) << 42.0;
    // A number outside the movie is brought to its nearer end and still sought, while the rows
    // expecting -1 must cause no seek at all.
    QTest::newRow("past the end") << 600.0 << true << QVariant(900.0) << 600.0;
    QTest::newRow("before the start") << 600.0 << true << QVariant(-5.0) << 0.0;
    QTest::newRow("no length yet") << 0.0 << true << QVariant(10.0) << -1.0;
    QTest::newRow("greyed bar") << 600.0 << false << QVariant(10.0) << -1.0;
    // This converts to a double without error, so a successful conversion is not enough to accept
    // a value; the text in the next row fails to convert.
    QTest::newRow("not a number") << 600.0 << true << QVariant(qQNaN()) << -1.0;
    QTest::newRow("not numeric") << 600.0 << true << QVariant(QStringLiteral("middle")) << -1.0;
}

// A position the reader sets is sought, once, as a click there seeks it.
void TestMovieControls::readerSetsPosition()
{
    QFETCH(double, duration);
    QFETCH(bool, enabled);
    QFETCH(QVariant, wanted);
    QFETCH(double, sought);
    MovieControls controls;
    controls.setDuration(duration);
    controls.setPosition(60);
    controls.setEnabled(enabled);
    QSignalSpy seeks(&controls, &MovieControls::seekRequested);
    QAccessibleValueInterface* value = Reader(controls, "seekBar")->valueInterface();
    QVERIFY(value);
    value->setCurrentValue(wanted);
    if (sought < 0) {
        QCOMPARE(seeks.count(), 0);
        // The position must be as it was. Without a length it reads min(60, 0) = 0, since the
        // slider has no room for the 60 set above; on the greyed bar it reads 60.
        QCOMPARE(value->currentValue().toDouble(), std::min(60.0, duration));
        return;
    }
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.first().first().toDouble(), sought);
    // The bar shows the new position at once, though no player is there to report it.
    QCOMPARE(value->currentValue().toDouble(), sought);
}

void TestMovieControls::readerSetsVolume_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QVariant>("wanted");
    QTest::addColumn<int>("asked"); // below 0: not asked
    QTest::newRow("within the range") << true << QVariant(40) << 40;
    // Rounded to the nearest whole percent, not cut off to 40.
    QTest::newRow("a fraction") << true << QVariant(40.6) << 41;
    QTest::newRow("above the top") << true << QVariant(150) << 100;
    QTest::newRow("below silence") << true << QVariant(-20) << 0;
    QTest::newRow("greyed bar") << false << QVariant(40) << -1;
}

void TestMovieControls::readerSetsVolume()
{
    QFETCH(bool, enabled);
    QFETCH(QVariant, wanted);
    QFETCH(int, asked);
    MovieControls controls;
    controls.setVolume(70);
    controls.setEnabled(enabled);
    // The spy starts after setVolume, so only what the reader's request sets off is counted.
    QSignalSpy volumes(&controls, &MovieControls::volumeRequested);
    QAccessibleValueInterface* value = Reader(controls, "volume")->valueInterface();
    QVERIFY(value);
    value->setCurrentValue(wanted);
    if (asked < 0) {
        QCOMPARE(volumes.count(), 0);
        // A refused request leaves the 70 set above in place.
        QCOMPARE(value->currentValue().toInt(), 70);
        return;
    }
    QCOMPARE(volumes.count(), 1);
    QCOMPARE(volumes.first().first().toInt(), asked);
    QCOMPARE(value->currentValue().toInt(), asked);
}

QTEST_MAIN(TestMovieControls)
#include "tst_moviecontrols.moc"
