/*
 * Builds the node tree of one libmpv command and picks values out of the tree that holds its cache
 * state. The nodes built here own nothing: they point at the caller's strings and at local arrays.
 * The readers check a node's format before touching its union, so a missing or differently typed
 * entry is passed over.
 */
#include "platform/movie/mpvnodes.h"

#include <mpv/client.h>

#include <cstring>
#include <limits>

namespace {

// The node borrows text, which must outlive it; the cast only suits libmpv's non-const field.
mpv_node StringNode(const char* text)
{
    mpv_node node{};
    node.format = MPV_FORMAT_STRING;
    node.u.string = const_cast<char*>(text);
    return node;
}

// Null when map is not a map or lacks the key; the result points into map's own list.
const mpv_node* MapValue(const mpv_node& map, const char* key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

} // namespace

void LoadFileAsync(mpv_handle* mpv, const QByteArray& file,
                   const std::vector<std::pair<const char*, const char*>>& options)
{
    // Entry i of one vector belongs to entry i of the other. Both are filled before optionList
    // takes their data pointers, which a later push_back could invalidate.
    std::vector<mpv_node> optionValues;
    std::vector<char*> optionNames;
    for (const auto& [name, value] : options) {
        optionNames.push_back(const_cast<char*>(name));
        optionValues.push_back(StringNode(value));
    }
    mpv_node_list optionList{int(options.size()), optionValues.data(), optionNames.data()};
    // Named, as the arguments' places changed between libmpv versions.
    char* names[] = {const_cast<char*>("name"), const_cast<char*>("url"), const_cast<char*>("flags"),
                     const_cast<char*>("options")};
    mpv_node values[] = {StringNode("loadfile"), StringNode(file.constData()), StringNode("replace"), {}};
    values[3].format = MPV_FORMAT_NODE_MAP;
    values[3].u.list = &optionList;
    mpv_node_list arguments{4, values, names};
    mpv_node command{};
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &arguments;
    // libmpv copies the command before this returns.
    mpv_command_node_async(mpv, 0, &command);
}

std::vector<std::pair<double, double>> SeekableRanges(const mpv_node& cacheState)
{
    std::vector<std::pair<double, double>> ranges;
    const mpv_node* list = MapValue(cacheState, "seekable-ranges");
    if (!list || list->format != MPV_FORMAT_NODE_ARRAY)
        return ranges;
    // An entry needs both times as doubles: start 0 and end 12.5 give (0, 12.5), a start alone
    // gives nothing.
    for (int i = 0; i < list->u.list->num; ++i) {
        const mpv_node* start = MapValue(list->u.list->values[i], "start");
        const mpv_node* end = MapValue(list->u.list->values[i], "end");
        if (start && end && start->format == MPV_FORMAT_DOUBLE && end->format == MPV_FORMAT_DOUBLE)
            ranges.emplace_back(start->u.double_, end->u.double_);
    }
    return ranges;
}

DemuxerCache ReadDemuxerCache(const mpv_node& cacheState)
{
    // Each default stands unless its own entry is found, so a state with only underrun set gives
    // NaN and true.
    DemuxerCache cache{std::numeric_limits<double>::quiet_NaN(), false};
    if (const mpv_node* end = MapValue(cacheState, "cache-end"); end && end->format == MPV_FORMAT_DOUBLE)
        cache.end = end->u.double_;
    if (const mpv_node* underrun = MapValue(cacheState, "underrun"); underrun && underrun->format == MPV_FORMAT_FLAG)
        cache.underrun = underrun->u.flag;
    return cache;
}
