#pragma once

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

// The process's figures only: quick, and spawns nothing.
SoakFigures ReadProcessFigures();
// The process's figures, then the X server's.
SoakFigures ReadSoakFigures();
