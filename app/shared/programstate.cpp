/*
 * Makes a player factory that refers to the state, which must outlive it.
 */
#include "app/shared/programstate.h"

MoviePlayerFactory ProgramMovies(const ProgramState& state)
{
    return [&state](const QString& source, bool autoStart) {
        return std::make_unique<MoviePlayer>(source, autoStart, state.sourceFolder, state.soundLevel);
    };
}
