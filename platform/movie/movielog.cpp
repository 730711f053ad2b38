/*
 * Defines the movies' log category, which by default passes only warnings and worse.
 */
#include "platform/movie/movielog.h"

Q_LOGGING_CATEGORY(MovieLog, "korvalo.movie", QtWarningMsg)
