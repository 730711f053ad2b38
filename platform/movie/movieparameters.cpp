/*
 * Finds the file and the flag by searching the query for their keys rather than splitting it at
 * each '&', the flag's position bounding the file.
 */
#include "platform/movie/movieparameters.h"

namespace {

const QLatin1String FileKey("file=");
const QLatin1String AutoStartKey("&autoStart=");

} // namespace

MovieParameters ReadMovieParameters(const QString& movieUrl)
{
    MovieParameters parameters;
    const qsizetype question = movieUrl.indexOf(QLatin1Char('?'));
    if (question < 0)
        return parameters;
    const QString query = movieUrl.mid(question + 1);

    // The key counts only at the query's start or after '&', so "profile=" does not match.
    qsizetype fileStart = -1;
    if (query.startsWith(FileKey))
        fileStart = FileKey.size();
    else if (const qsizetype key = query.indexOf(QLatin1Char('&') + FileKey); key >= 0)
        fileStart = key + 1 + FileKey.size();

    const qsizetype autoStartKey = query.lastIndexOf(AutoStartKey);
    // A flag ahead of the file is ignored. Equality means an empty file: in "file=&autoStart=true"
    // both positions are 5.
    if (autoStartKey >= 0 && autoStartKey >= fileStart) {
        const qsizetype valueStart = autoStartKey + AutoStartKey.size();
        const qsizetype valueEnd = query.indexOf(QLatin1Char('&'), valueStart);
        parameters.autoStart = QStringView(query).sliced(valueStart, (valueEnd < 0 ? query.size() : valueEnd) - valueStart)
            == QLatin1String("true");
    }
    if (fileStart >= 0) {
        // Without a flag after it, the file takes the rest of the query.
        const qsizetype fileEnd = autoStartKey >= fileStart ? autoStartKey : query.size();
        parameters.file = query.mid(fileStart, fileEnd - fileStart);
    }
    return parameters;
}
