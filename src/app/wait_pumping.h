#pragma once

#include <cstdint>

// Waits at least the given number of microseconds while the calling thread keeps
// dispatching its own events. A thread without an event dispatcher just sleeps.
void WaitPumping(std::int64_t microseconds);
