#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// What a long session may leave behind in this process, and in the X server
// for its clients.
struct SoakFigures {
    int threads = 0;
    int descriptors = 0;
    int sockets = 0;
    int tcpSockets = 0; // of sockets
    double residentMb = 0;
    // System V segments made by this process that still exist: the frames
    // shared with the X server.
    int sharedSegments = 0;

    // From xrestop, over every client but the server's own and xrestop's;
    // valid only when xrestop ran. Run under an X server of its own, these
    // are this process's clients.
    bool xRead = false;
    int xClients = 0;
    int xWindows = 0;
    int xPixmaps = 0;
    qint64 xPixmapBytes = 0;
    int xOther = 0; // resources xrestop does not name, MIT-SHM segments among them
};

// Where the resident memory lies, from /proc/self/smaps, and what the
// allocator holds (all its arenas).
struct MemoryFigures {
    double heapMb = 0; // the main arena, [heap]
    double arenasMb = 0; // the other arenas: 64 MiB-aligned anonymous heaps
    int arenas = 0;
    double anonymousMb = 0; // other anonymous memory: large blocks, thread stacks, libraries' own
    double filesMb = 0; // mapped files: libraries, fonts, locales
    double sharedMb = 0; // System V and POSIX shared memory, memfd
    double mallocUsedMb = 0;
    double mallocFreeMb = 0; // held by the arenas, not in use
    double mallocMappedMb = 0; // blocks mapped on their own, in use
    int mallocHeaps = 0; // arenas malloc_info reports
};

// One mapping of /proc/self/smaps.
struct MappingFigures {
    quint64 start = 0;
    quint64 sizeKb = 0;
    quint64 residentKb = 0;
    QByteArray permissions;
    QByteArray name;
};

MemoryFigures ReadMemoryFigures();
QList<MappingFigures> ReadMappings();

// The process's figures only: quick, and spawns nothing.
SoakFigures ReadProcessFigures();
// The process's figures, then the X server's.
SoakFigures ReadSoakFigures();
