#include "soakfigures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <unistd.h>

namespace {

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
        if (fields.size() > 9)
            inodes.insert(fields[9]);
    }
    return inodes;
}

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
    if (!xrestop.waitForFinished(20000) || xrestop.exitStatus() != QProcess::NormalExit || xrestop.exitCode() != 0)
        return;
    static const QRegularExpression header(QStringLiteral("^\\d+ - (.*) \\( PID:"));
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

} // namespace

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
        const QByteArray target(link, length > 0 ? length : 0);
        if (!target.startsWith("socket:[") || !target.endsWith(']'))
            continue;
        ++figures.sockets;
        if (tcp.contains(target.mid(8, target.size() - 9)))
            ++figures.tcpSockets;
    }
    figures.residentMb = ResidentMb();
    figures.sharedSegments = SharedSegmentsMadeHere();
    return figures;
}

SoakFigures ReadSoakFigures()
{
    SoakFigures figures = ReadProcessFigures();
    ReadXResources(figures);
    return figures;
}
