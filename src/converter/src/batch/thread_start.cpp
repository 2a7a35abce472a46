#include "converter/thread_start.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace varnel {
namespace {

// Lowers the calling thread's priority: on Linux a thread has a nice value of its own, named by
// its thread id. Failure leaves the priority as it was.
void LowerOwnPriority() {
    const pid_t self = ::gettid();
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    if (nice == -1 && errno != 0) return;
    constexpr int kLowest = 19;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(self),
                  std::min(nice + kWorkerNiceIncrement, kLowest));
}

}  // namespace

std::thread StartThread(std::function<void()> body) {
    return std::thread([body = std::move(body)] {
        LowerOwnPriority();
        body();
    });
}

std::thread StartThreadAtCallerPriority(std::function<void()> body) {
    return std::thread(std::move(body));
}

}  // namespace varnel
