/*
 * Takes snapshots of what this process holds, so that samples from a long run can be compared.
 * Most figures are parsed from text tables under /proc, the allocator's come from glibc, and the X
 * server's from a run of xrestop. Sources that cannot be read leave their figures at zero instead
 * of reporting an error. ReadMappings splits smaps into mappings, which ReadMemoryFigures then
 * sorts into kinds of memory; the soak figures are gathered separately. Nothing is kept between
 * calls.
 */
#include "soakfigures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives no lines, so callers simply count nothing. The text after the
// last newline comes out as an empty final line, which they must tolerate.
QList<QByteArray> Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().split('\n');
}

// The socket inodes in one of /proc/self/net's tables.
QSet<QByteArray> SocketInodes(const QString& table)
{
    QSet<QByteArray> inodes;
    const QList<QByteArray> lines = Lines(table);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // The inode is the tenth column; shorter lines, such as the empty last one, are passed
        // over.
        if (fields.size() > 9)
            inodes.insert(fields[9]);
    }
    return inodes;
}

// Counts by the creator's process id, the fifth column, so segments that this process merely
// attached are left out.
int SharedSegmentsMadeHere()
{
    const QByteArray pid = QByteArray::number(::getpid());
    int segments = 0;
    const QList<QByteArray> lines = Lines(QStringLiteral("/proc/sysvipc/shm"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() > 4 && fields[4] == pid)
            ++segments;
    }
    return segments;
}

double ResidentMb()
{
    for (const QByteArray& line : Lines(QStringLiteral("/proc/self/status"))) {
        // The kernel gives kB: "VmRSS: 204800 kB" becomes 200.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// One sample of xrestop's batch output, summed over the clients that are
// neither the server itself (resource base 0) nor xrestop.
void ReadXResources(SoakFigures& figures)
{
    QProcess xrestop;
    xrestop.start(QStringLiteral("xrestop"), {"-b", "-m", "1"});
    // Also taken when xrestop is not installed; xRead then stays false, which tells zero resources
    // from no reading.
    if (!xrestop.waitForFinished(20000) || xrestop.exitStatus() != QProcess::NormalExit || xrestop.exitCode() != 0)
        return;
    static const QRegularExpression header(QStringLiteral("^\\d+ - (.*) \\( PID:"));
    // Splits a line such as "  pixmap bytes : ~4096" into "pixmap bytes" and "4096". The lazy name
    // leaves out the padding before the colon, and the tilde is dropped so that the number parses.
    static const QRegularExpression field(QStringLiteral("^\\s+([a-z_ ]+?)\\s*:\\s*~?(\\S+)"));
    struct Client {
        QString name;
        QMap<QString, QString> values;
    };
    QList<Client> clients;
    for (const QString& line : QString::fromLocal8Bit(xrestop.readAllStandardOutput()).split('\n')) {
        if (const auto match = header.match(line); match.hasMatch())
            clients.append({match.captured(1), {}});
        else if (const auto value = field.match(line); value.hasMatch() && !clients.isEmpty())
            clients.last().values.insert(value.captured(1), value.captured(2));
    }
    figures.xRead = !clients.isEmpty();
    for (const Client& client : clients) {
        bool numeric = false;
        // Base 0 lets the 0x prefix choose hexadecimal. The flag is needed because unreadable text
        // also yields 0 and would pass for the server's own entry.
        const qulonglong base = client.values.value(QStringLiteral("res_base")).toULongLong(&numeric, 0);
        if ((numeric && base == 0) || client.name == QLatin1String("xrestop"))
            continue;
        ++figures.xClients;
        figures.xWindows += client.values.value(QStringLiteral("windows")).toInt();
        figures.xPixmaps += client.values.value(QStringLiteral("pixmaps")).toInt();
        figures.xPixmapBytes += client.values.value(QStringLiteral("pixmap bytes")).toLongLong();
        figures.xOther += client.values.value(QStringLiteral("unknowns")).toInt();
    }
}

// glibc's arenas other than the main one are heaps of at most 64 MiB,
// mapped at an address aligned to their size.
constexpr quint64 ArenaHeapBytes = 64ull << 20;

// These names begin with a slash as well, so this has to be asked before a mapping is taken for an
// ordinary file.
bool IsShared(const QByteArray& name)
{
    return name.startsWith("/SYSV") || name.startsWith("/dev/shm/") || name.startsWith("/memfd:");
}

// Counts the heap elements in the XML that malloc_info writes, one for each arena.
int MallocHeaps()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (!stream)
        return 0;
    malloc_info(0, stream);
    // The buffer and its size are final only once the stream is closed; the buffer is then ours to
    // free.
    std::fclose(stream);
    const int heaps = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
    std::free(text);
    return heaps;
}

} // namespace

QList<MappingFigures> ReadMappings()
{
    QList<MappingFigures> mappings;
    for (const QByteArray& line : Lines(QStringLiteral("/proc/self/smaps"))) {
        const int colon = int(line.indexOf(':'));
        // Tells a mapping's attributes from its first line. In "Rss: 12 kB" the colon comes before
        // the first space; in "7f00-7f10 rw-p 00000000 08:01 42 /lib/x" the first colon is in the
        // device number, after it.
        if (colon > 0 && line.indexOf(' ') > colon) {
            if (mappings.isEmpty())
                continue;
            const quint64 kb = line.mid(colon + 1).simplified().split(' ').value(0).toULongLong();
            if (line.startsWith("Size:"))
                mappings.last().sizeKb = kb;
            else if (line.startsWith("Rss:"))
                mappings.last().residentKb = kb;
            continue;
        }
        const QList<QByteArray> fields = line.simplified().split(' ');
        const int dash = fields.isEmpty() ? -1 : int(fields[0].indexOf('-'));
        if (fields.size() < 5 || dash < 0)
            continue;
        MappingFigures mapping;
        // Only the start is kept; the size arrives with the Size line that follows.
        mapping.start = fields[0].left(dash).toULongLong(nullptr, 16);
        mapping.permissions = fields[1];
        // The name, after five fields, may hold spaces.
        qsizetype at = 0;
        for (int field = 0; field < 5; ++field) {
            while (at < line.size() && line[at] == ' ')
                ++at;
            while (at < line.size() && line[at] != ' ')
                ++at;
        }
        mapping.name = line.mid(at).trimmed();
        mappings.append(mapping);
    }
    return mappings;
}

// Puts each mapping's resident memory into exactly one group, the first that fits, so the groups
// add up without counting anything twice.
MemoryFigures ReadMemoryFigures()
{
    MemoryFigures figures;
    const QList<MappingFigures> mappings = ReadMappings();
    for (qsizetype i = 0; i < mappings.size(); ++i) {
        const MappingFigures& mapping = mappings[i];
        const double mb = mapping.residentKb / 1024.0;
        if (mapping.name == "[heap]") {
            figures.heapMb += mb;
        } else if (IsShared(mapping.name)) {
            figures.sharedMb += mb;
        } else if (mapping.name.startsWith('/')) {
            figures.filesMb += mb;
        } else if (mapping.name.isEmpty() && mapping.start % ArenaHeapBytes == 0
                   && mapping.sizeKb * 1024 <= ArenaHeapBytes && mapping.permissions.startsWith("rw")) {
            // An arena's heap: its used part, then the rest of the 64 MiB reserved.
            const quint64 end = mapping.start + mapping.sizeKb * 1024;
            // Relies on smaps being in address order. For example, 132 kB in use followed directly
            // by 65404 kB without access make 65536 kB, the full 64 MiB.
            const bool reserved = i + 1 < mappings.size() && mappings[i + 1].start == end
                                  && mappings[i + 1].permissions.startsWith("---")
                                  && mappings[i + 1].start + mappings[i + 1].sizeKb * 1024 == mapping.start + ArenaHeapBytes;
            // A heap grown to its full size has no reserved rest, so it is recognised by size
            // alone.
            if (reserved || mapping.sizeKb * 1024 == ArenaHeapBytes) {
                figures.arenasMb += mb;
                ++figures.arenas;
            } else {
                figures.anonymousMb += mb;
            }
        } else {
            figures.anonymousMb += mb;
        }
    }
    const struct mallinfo2 allocator = mallinfo2();
    // Blocks mapped on their own are not in this figure but in hblkhd below.
    figures.mallocUsedMb = allocator.uordblks / 1048576.0;
    figures.mallocFreeMb = allocator.fordblks / 1048576.0;
    figures.mallocMappedMb = allocator.hblkhd / 1048576.0;
    figures.mallocHeaps = MallocHeaps();
    return figures;
}

// Leaves the X figures at their defaults, with xRead false.
SoakFigures ReadProcessFigures()
{
    SoakFigures figures;
    figures.threads = int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    const QSet<QByteArray> tcp = SocketInodes(QStringLiteral("/proc/self/net/tcp"))
                                 + SocketInodes(QStringLiteral("/proc/self/net/tcp6"));
    // The listing's own descriptor is counted each time alike.
    const QFileInfoList descriptors
        = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot);
    figures.descriptors = int(descriptors.size());
    for (const QFileInfo& descriptor : descriptors) {
        char link[256];
        const ssize_t length = ::readlink(QFile::encodeName(descriptor.filePath()).constData(), link, sizeof link);
        // readlink writes no terminating zero, so the length bounds the text. A descriptor gone
        // since the listing gives -1, hence an empty target that is skipped.
        const QByteArray target(link, length > 0 ? length : 0);
        if (!target.startsWith("socket:[") || !target.endsWith(']'))
            continue;
        ++figures.sockets;
        // Cuts the inode out of the link: "socket:[12345]" has 14 characters, so 5 are taken from
        // position 8.
        if (tcp.contains(target.mid(8, target.size() - 9)))
            ++figures.tcpSockets;
    }
    figures.residentMb = ResidentMb();
    figures.sharedSegments = SharedSegmentsMadeHere();
    return figures;
}

SoakFigures ReadSoakFigures()
{
    // Read before xrestop is started, so that its pipes do not count among the descriptors.
    SoakFigures figures = ReadProcessFigures();
    ReadXResources(figures);
    return figures;
}
