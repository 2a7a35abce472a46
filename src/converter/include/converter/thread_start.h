// The one way the program's workers (batch conversions, page loads) start their threads, so that a
// test can make a start fail the way a low process limit does.
#pragma once

#include <functional>
#include <thread>

namespace varnel {

// Starts one thread running body. Throws std::system_error, as std::thread does, when the system
// cannot start it; a caller treats that as a worker that never ran.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// How much lower than the starting thread a worker started by StartThread runs: its nice value
// is this much higher (at most the system's lowest priority).
inline constexpr int kWorkerNiceIncrement = 10;

// The start of a worker that shares the processors with a window's thread (page loads, the
// conversion windows' runs): the thread lowers its own scheduling priority by
// kWorkerNiceIncrement before body runs, so the window answers at once however many workers are
// busy. A thread that cannot lower its priority runs body all the same. The starting thread keeps
// its priority.
std::thread StartThread(std::function<void()> body);

// A plain std::thread, at the starting thread's priority (varnel-convert, whose workers are all
// the work there is).
std::thread StartThreadAtCallerPriority(std::function<void()> body);

}  // namespace varnel
