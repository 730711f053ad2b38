#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

struct mpv_handle;
struct mpv_node;

// libmpv's commands and properties that are passed as trees of nodes.

// Loads a file in place of the one playing, with per-file options (name,
// value), without waiting for libmpv.
void LoadFileAsync(mpv_handle* mpv, const QByteArray& file,
                   const std::vector<std::pair<const char*, const char*>>& options);

// The times libmpv can seek to without reading again (start, end), from its
// demuxer-cache-state property.
std::vector<std::pair<double, double>> SeekableRanges(const mpv_node& cacheState);

// What libmpv's demuxer holds for the player, from the same property.
struct DemuxerCache {
    // The time up to which every stream has been read; NaN before any.
    double end;
    // It reads on with nothing for the player meanwhile.
    bool underrun;
};
DemuxerCache ReadDemuxerCache(const mpv_node& cacheState);
