/*
 * Feeds argument lists to CommandLineInformation() and checks whether it returns a text or no
 * value. answers_data() holds the cases and answers() runs once per row, with init() and cleanup()
 * around it to check that no window is left. An empty startsWith in a row means that no answer is
 * expected.
 */
#include "app/usage.h"
#include "support/windowleakcheck.h"

#include <QtTest>

#include <vector>

// korvalo --help and --version answer and end; everything else is a file.
class TestUsage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();

private:
    WindowLeakCheck m_windows;
};

void TestUsage::init()
{
    m_windows.start();
}

void TestUsage::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestUsage::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("startsWith");

    QTest::newRow("no argument") << QStringList{} << QString();
    QTest::newRow("help") << QStringList{"--help"} << "Usage: korvalo [FILE]\n";
    QTest::newRow("version") << QStringList{"--version"} << "Korvalo 1.0\n";
    QTest::newRow("help, more after it") << QStringList{"--help", "clip.flv"} << "Usage: korvalo [FILE]\n";
    // Together with the row above, this pins down that the position counts: --help answers as
    // first argument, not after a file name.
    QTest::newRow("help as second argument") << QStringList{"clip.flv", "--help"} << QString();
    QTest::newRow("file named --help") << QStringList{"./--help"} << QString();
    QTest::newRow("other letter case") << QStringList{"--Help"} << QString();
    QTest::newRow("with a value") << QStringList{"--version=2"} << QString();
    QTest::newRow("short form is a file") << QStringList{"-h"} << QString();
    QTest::newRow("blank after") << QStringList{"--help "} << QString();
    QTest::newRow("empty argument") << QStringList{""} << QString();
    QTest::newRow("plain file") << QStringList{"clip.flv"} << QString();
}

void TestUsage::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, startsWith);
    // The program's name takes place 0, as in main(), so bytes.size() is the argument count:
    // "--help" "clip.flv" gives 3.
    std::vector<QByteArray> bytes{"korvalo"};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toUtf8());
    // These pointers borrow from bytes, which has to stay alive and unchanged until the call is
    // over.
    std::vector<const char*> argv;
    for (const QByteArray& argument : bytes)
        argv.push_back(argument.constData());
    // Ends the list as main()'s argv ends; the count passed below leaves it out.
    argv.push_back(nullptr);

    const std::optional<std::string> answer = CommandLineInformation(int(bytes.size()), argv.data());
    if (startsWith.isEmpty()) {
        QVERIFY(!answer);
        return;
    }
    QVERIFY(answer);
    const QString text = QString::fromStdString(*answer);
    QVERIFY2(text.startsWith(startsWith), qPrintable(text));
    QVERIFY(text.endsWith(QLatin1Char('\n')));
}

QTEST_MAIN(TestUsage)
#include "tst_usage.moc"
