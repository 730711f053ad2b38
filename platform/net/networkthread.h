#pragma once

#include <functional>

// Runs `work` on the one thread that does Korvalo's network requests, never
// the user-interface thread. Returns at once; work posted after the
// application has ended is dropped.
void OnNetworkThread(std::function<void()> work);
