#pragma once

#include <QString>

// What the movie hands libmpv for a source, or an empty text when the source is
// not played. http, https, rtmp, rtmps, ftp and file URLs pass with their scheme
// in lower case and the rest unchanged; any
// other scheme (av://, lavfi://, edl://, fd://, memory://, ...) is refused, since
// those would let a favourite or a typed address make libmpv read other files or
// run filters. A local path becomes absolute, a relative one taken below
// `folder` (the process's current folder when empty), so libmpv never reads it
// as a protocol, an option or a special name such as "-". Nothing is decoded or
// normalised: the path's characters pass as they are.
QString MovieLocation(const QString& source, const QString& folder = QString());

