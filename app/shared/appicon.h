#pragma once

#include <QIcon>

// Korvalo's window icon: a film frame with a play mark.
QIcon AppIcon();
