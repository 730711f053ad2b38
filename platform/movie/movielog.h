#pragma once

#include <QLoggingCategory>

// The movies' debug log: QT_LOGGING_RULES="korvalo.movie.debug=true" shows
// how movies are drawn and decoded.
Q_DECLARE_LOGGING_CATEGORY(MovieLog)
