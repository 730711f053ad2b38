#pragma once

#include <QString>

// Why a movie cannot be played, in a short sentence in the words of the person
// watching; shown under the movie's message.

// A local file that cannot be opened or read, from the system's error number.
QString FileFailureReason(int error);
// Bytes that are neither FLV nor ISO media (a web page, a playlist).
QString NotAMovieReason();
// The reason a line libmpv logged gives for a failing source (its own
// protocols: rtmp, rtmps, ftp), or an empty text when the line names none.
QString LoggedFailureReason(const QString& logLine);
