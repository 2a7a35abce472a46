// The one way the program's workers (batch conversions, page loads) start their threads, so that a
// test can make a start fail the way a low process limit does.
#pragma once

#include <functional>
#include <thread>

namespace varnel {

// Starts one thread running body. Throws std::system_error, as std::thread does, when the system
// cannot start it; a caller treats that as a worker that never ran.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// The system's start: a std::thread.
std::thread StartThread(std::function<void()> body);

}  // namespace varnel
