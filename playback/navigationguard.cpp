/*
 * Defines the two shared navigation flags, both false at start.
 */
#include "playback/navigationguard.h"

bool MainNavigateAllowed = false;
bool FullScreenNavigateAllowed = false;
