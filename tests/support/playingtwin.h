#pragma once

#include <QString>

// Proof that a movie has had time enough to play: a movie of `source`,
// started now beside it and playing, has shown frames and moved `seconds`
// on. A check that something never happens runs after this. False when the
// twin did not get there within timeoutMs.
bool WaitForPlayingTwin(const QString& source, double seconds, int timeoutMs);
