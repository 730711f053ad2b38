#pragma once

#include <QString>

// The index-th command-line argument as its bytes were given (a file manager
// hands over names that need not be UTF-8); empty when there is none.
QString CommandLineArgument(int index);
