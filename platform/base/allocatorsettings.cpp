#include "platform/base/allocatorsettings.h"

#include <malloc.h>

namespace {

// glibc's own starting threshold.
constexpr int MappedBlockBytes = 128 * 1024;

} // namespace

void TuneAllocator()
{
    // libmpv's many threads would each keep an allocation arena of their own,
    // holding freed frames and packets: two arenas hold several MB less.
    mallopt(M_ARENA_MAX, 2);
    // Large blocks (frames, decoder and cache buffers) keep mappings of their
    // own, given back when freed. Left to itself glibc raises the threshold
    // to the largest such block freed, a frame of some MB, and takes later
    // ones from the arenas, whose pages then stay resident after the movie:
    // some tens of MB over a few hundred movies and seeks.
    mallopt(M_MMAP_THRESHOLD, MappedBlockBytes);
}
