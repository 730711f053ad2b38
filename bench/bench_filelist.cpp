// Builds a folder of 100,000 empty files, 1,000 of them FLV files, and prints
// the time to re-read and show it in a FileListBox beside a plain readdir and
// sort of the same folder and QDir::entryList. Goal: the file list within 2x
// of the plain readdir. Then the same for a folder of 100,000 FLV files, the
// worst case for the list itself, which reads it on its worker thread: the
// longest the window waited in one go is printed too.
#include "platform/widgets/filelistbox.h"
#include "platform/folders/wholefolder.h"
#include "mediantime.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FileCount = 100000;
constexpr int Runs = 11;

bool MakeFolder(const QByteArray& folder, int flvFiles)
{
    for (int i = 0; i < FileCount; ++i) {
        QByteArray name = folder + "/file " + QByteArray::number(i);
        if (i % (FileCount / flvFiles) == 0)
            name += (i % 7 == 0) ? ".FLV" : ".flv";
        else
            name += (i % 3 == 0) ? ".flv.txt" : ".mp4";
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// The plain C++ way: readdir, keep regular files ending in ".flv" in any
// case, sort ignoring case.
std::vector<std::string> PlainReaddir(const char* folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if (entry->d_name[0] == '.' || length < 4 || ::strcasecmp(entry->d_name + length - 4, ".flv") != 0)
            continue;
        bool file = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            file = ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (file)
            names.emplace_back(entry->d_name, length);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

// Prints the figures for one folder of FileCount files, flvFiles of them FLV.
int RunCase(int flvFiles)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_filelist-XXXXXX"));
    const QByteArray folder = QFile::encodeName(dir.path());
    std::printf("making %d files in %s ...\n", FileCount, folder.constData());
    if (!dir.isValid() || !MakeFolder(folder, flvFiles)) {
        std::printf("could not make the folder\n");
        return 1;
    }

    FileListBox list;
    list.resize(163, 250);
    list.setDirectory(dir.path());
    list.show();
    while (list.isReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    size_t plainCount = 0;
    const double plainMs = MedianMs(Runs, [&] { plainCount = PlainReaddir(folder.constData()).size(); });
    qsizetype readerCount = 0;
    const double readerMs = MedianMs(Runs, [&] { readerCount = ReadFlvFileNames(dir.path()).size(); });
    // What the window waits for (the list's own thread), and how long until
    // the names show, a big folder's read on the worker thread included.
    double longestStallMs = 0;
    const double listMs = MedianMs(Runs, [&] {
        QElapsedTimer stall;
        stall.start();
        list.reread();
        QApplication::processEvents();
        longestStallMs = std::max(longestStallMs, double(stall.nsecsElapsed()) / 1e6);
        while (list.isReading()) {
            QThread::usleep(200);
            stall.start();
            QApplication::processEvents();
            longestStallMs = std::max(longestStallMs, double(stall.nsecsElapsed()) / 1e6);
        }
    });
    qsizetype qdirCount = 0;
    const double qdirMs = MedianMs(Runs, [&] {
        qdirCount = QDir(dir.path()).entryList({QStringLiteral("*.flv")}, QDir::Files, QDir::Name | QDir::IgnoreCase).size();
    });

    std::printf("folder: %d files, %d FLV (median of %d runs)\n", FileCount, flvFiles, Runs);
    std::printf("plain readdir + sort:           %8.2f ms  (%zu files)\n", plainMs, plainCount);
    std::printf("folder reader alone:            %8.2f ms  (%lld files)\n", readerMs, static_cast<long long>(readerCount));
    std::printf("FileListBox re-read and shown:  %8.2f ms  (%d files)\n", listMs, list.count());
    std::printf("  longest the window waited:    %8.2f ms  (goal <= 100 ms)\n", longestStallMs);
    std::printf("QDir::entryList, for reference: %8.2f ms  (%lld files)\n", qdirMs, static_cast<long long>(qdirCount));
    std::printf("FileListBox / plain readdir:    %8.2fx (goal <= 2x): %s\n\n", listMs / plainMs,
                listMs <= 2 * plainMs ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunCase(1000) || RunCase(FileCount);
}
