#pragma once

#include <QIcon>

// Korvalo's window icon: a film frame with a play mark, drawn at each size.
QIcon AppIcon();
