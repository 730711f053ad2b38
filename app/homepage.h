#pragma once

#include <QString>

// Korvalo's homepage: the address chosen when the build was configured, by
// default the page shipped with the program (see ShippedPageAddress) for the
// program running now.
QString HomepageAddress();

// The page shipped with a program in programFolder, as a file:// URL: the copy
// the build puts beside the program (a build tree or a copy of it), else the
// installed one, relative to the program. When neither exists, the installed
// one, so an address is still shown.
QString ShippedPageAddress(const QString& programFolder);

// An address as a person reads it: without "scheme:" and the "//" that may
// follow, so file:///usr/x reads /usr/x and https://host/x reads host/x. A
// text without a scheme stays as it is.
QString WithoutScheme(const QString& address);
