#pragma once

// Sets glibc's allocator up for a long run of movies, each of which starts
// threads of its own and frees megabytes of frames and packets when it ends.
// First thing in main(), before any thread starts.
void TuneAllocator();
