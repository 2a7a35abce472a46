/*
 * Turns SIGINT into an atomic flag that the handler raises and Interrupted polls.
 */
#include "converter/cli/interrupt.h"

#include <atomic>
#include <csignal>

namespace varnel {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void OnInterrupt(int) {
    interrupted.store(true);
}

}  // namespace

void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Restarts system calls the signal breaks into, so a read under way does not fail with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() {
    return interrupted.load();
}

}  // namespace varnel
