/*
 * Answers the two informational options with ready-made text, newline included, and gives back
 * nothing for other command lines, so one return value tells the caller both whether to print and
 * what.
 */
#include "app/usage.h"

#include "app/buildinfo.h"

#include <cstring>

std::optional<std::string> CommandLineInformation(int argc, const char* const argv[])
{
    // With the program name alone, argv[1] is the null end of the array, which strcmp must not be
    // given.
    if (argc < 2)
        return std::nullopt;
    // Only these exact words: any other text, ./--help included, names a file.
    if (std::strcmp(argv[1], "--version") == 0)
        return std::string("Korvalo ") + KorvaloVersion + "\n";
    if (std::strcmp(argv[1], "--help") == 0)
        return std::string("Usage: korvalo [FILE]\n"
                           "A small player for Flash Video (FLV) files. FILE, when it exists, plays at once.\n"
                           "\n"
                           "  --help       print this text and exit\n"
                           "  --version    print the version and exit\n"
                           "\n"
                           "A file named like an option plays when given with its folder: korvalo ./--help\n"
                           "Lists are kept in ~/.local/share/korvalo/ when Korvalo is installed.\n");
    return std::nullopt;
}
