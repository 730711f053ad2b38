// Compiled only by the include-boundary test, with platform's include
// directories: the first include must be found, the second must not.
#include "platform/dialogs.h"
#include "app/tmainform.h"
