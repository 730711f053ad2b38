#pragma once

#include <QString>

// Korvalo's homepage: the address chosen when the build was configured, by
// default the page installed with the program, as a file:// URL.
QString HomepageAddress();

// An address as a person reads it: without "scheme:" and the "//" that may
// follow, so file:///usr/x reads /usr/x and https://host/x reads host/x. A
// text without a scheme stays as it is.
QString WithoutScheme(const QString& address);
