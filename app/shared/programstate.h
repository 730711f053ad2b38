#pragma once

#include "platform/movie/movieplayer.h"

#include <QString>

class SoundLevel;

// What the program's windows share. The main window keeps it and alone
// changes it; the windows it is given to read it when they need it, and tell
// the main window what the user chose through their own signals.
struct ProgramState {
    // The source chosen last: a path or an address.
    QString currentSource;
    // Where a relative currentSource is found; empty for the process's
    // current folder.
    QString sourceFolder;
    // The folder the program keeps its files in, ending in "/".
    QString programFolder;
    // The folder pane's folder.
    QString paneFolder;
    // The volume every movie starts with.
    SoundLevel* soundLevel = nullptr;
    // A movie's page shows in the main window, for currentSource.
    bool playing = false;
};

// The players of the pages a window shows: each finds a relative source in
// the source folder of the moment, and starts at the kept sound level.
MoviePlayerFactory ProgramMovies(const ProgramState& state);
