// Reads and writes a 100,000-entry list file (about 10 MB) and prints the
// times beside `wc -l` on the same file. Goal: reading within 3x of wc -l.
#include "app/shared/textlistfile.h"
#include "mediantime.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("Favorites.dat");

    QStringList entries;
    // Zero-padding to six digits makes each entry distinct and exactly 92 characters long, so the
    // text alone comes to 9.2 MB.
    for (int i = 0; i < 100000; ++i)
        entries.append(QStringLiteral("/home/user/Videos/Some rather long folder name/another level below it/clip number %1.flv")
                           .arg(i, 6, 10, QLatin1Char('0')));

    const int runs = 11;
    // Has to run first: the read and wc timings below both use the file it leaves behind.
    const double writeMs = MedianMs(runs, [&] { WriteTextList(file, entries); });
    qsizetype count = 0;
    const double readMs = MedianMs(runs, [&] { count = ReadTextList(file).size(); });
    const double wcMs = MedianMs(runs, [&] {
        // A fresh process per run, so the wc figure includes launching it as well as counting
        // lines.
        QProcess wc;
        wc.start("wc", {"-l", file});
        wc.waitForFinished();
    });

    std::printf("list file: %lld entries, %lld bytes\n", static_cast<long long>(count),
                static_cast<long long>(QFileInfo(file).size()));
    std::printf("write (atomic, flushed): %8.2f ms\n", writeMs);
    std::printf("read:                    %8.2f ms\n", readMs);
    std::printf("wc -l:                   %8.2f ms\n", wcMs);
    // Reading in 12 ms against 5 ms for wc gives 2.40x and "met"; 16 ms gives 3.20x and "MISSED".
    // A miss is only printed, as the exit code stays 0.
    std::printf("read / wc -l:            %8.2fx (goal <= 3x): %s\n", readMs / wcMs, readMs <= 3 * wcMs ? "met" : "MISSED");
    return 0;
}
