// Work split into bands that run at once on a few threads kept for the
// process (made at the first use, never ended: the process's end stops them).
#pragma once

#include <cstdint>
#include <functional>

// Runs band(0) .. band(count - 1), on the worker threads and the calling
// thread, and returns when every one has run. `band` must not throw. Several
// threads may call it at once; a band may call it again.
void RunBands(int32_t count, const std::function<void(int32_t)>& band);

// How many bands can run at once here, the calling thread's included.
int32_t BandThreads();
