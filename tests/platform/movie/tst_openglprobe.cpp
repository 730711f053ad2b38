#include "platform/movie/movierendering.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QtTest>

// What OpenGL offers, asked of a process of its own, as the program asks it:
// the answer comes back whole, and the program never loads OpenGL's
// libraries for it.
namespace {

QStringList Logged;

void Record(QtMsgType, const QMessageLogContext&, const QString& message)
{
    Logged << message;
}

// Libraries mapped into this process whose names hold one of names.
QStringList Mapped(const QStringList& names)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        for (const QString& name : names)
            if (line.contains(name.toLatin1()) && !found.contains(QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1))))
                found << QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1));
    }
    return found;
}

const QStringList OpenGlLibraries = {"swrast_dri", "libLLVM", "libGLX_mesa", "libEGL_mesa", "_dri.so"};

} // namespace

class TestOpenGlProbe : public QObject {
    Q_OBJECT

private slots:
    void answeredByAChild();
};

void TestOpenGlProbe::answeredByAChild()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    qunsetenv("KORVALO_RENDER");
    QVERIFY2(Mapped(OpenGlLibraries).isEmpty(), qPrintable(Mapped(OpenGlLibraries).join(", ")));
    QLoggingCategory::setFilterRules(QStringLiteral("korvalo.movie.debug=true"));
    const QtMessageHandler before = qInstallMessageHandler(Record);
    AskForOpenGlInChild(QCoreApplication::applicationFilePath());
    const MovieRendering rendering = MovieRenderingInUse();
    qInstallMessageHandler(before);
    // llvmpipe, read back from the child: software.
    QCOMPARE(rendering, MovieRendering::Software);
    const QStringList offered = Logged.filter(QStringLiteral("OpenGL offered"));
    QCOMPARE(offered.size(), 1);
    QVERIFY2(offered.first().contains(QLatin1String("direct, renderer \"llvmpipe")), qPrintable(offered.first()));
    QVERIFY2(offered.first().contains(QLatin1String("version \"")) && !offered.first().contains(QLatin1String("version \"\"")),
             qPrintable(offered.first()));
    // What the child loaded stays there.
    QVERIFY2(Mapped(OpenGlLibraries).isEmpty(), qPrintable(Mapped(OpenGlLibraries).join(", ")));
    // The same offer as this process finds asking itself.
    const OpenGlOffer here = AskForOpenGl();
    QVERIFY(offered.first().contains(QString::fromUtf8(here.renderer)));
    QVERIFY(!Mapped(OpenGlLibraries).isEmpty());
}

int main(int argc, char* argv[])
{
    if (IsOpenGlProbe())
        return AnswerOpenGlProbe(argc, argv);
    PreferEglOnX11();
    QApplication app(argc, argv);
    TestOpenGlProbe test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openglprobe.moc"
