// Compiled only by the include-boundary tests, with one library's
// include directories: the first include must be found, the second must not.
#include OWN_HEADER
#include FOREIGN_HEADER
