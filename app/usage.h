#pragma once

#include <optional>
#include <string>

// What `korvalo --help` and `korvalo --version` print; nothing for any other
// command line, whose first argument is then a file to play.
std::optional<std::string> CommandLineInformation(int argc, const char* const argv[]);
