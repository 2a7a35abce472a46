#include "converter/cli/interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <system_error>
#include <thread>

#include "converter/temporary_files.h"

namespace varnel {
namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the fallback handler needs a lock-free flag");

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// The first signal asks the run to stop; the second ends the process here and now, taking the
// temporary files of the outputs in flight with it (the outputs themselves stay as they were).
[[noreturn]] void WatchStopSignals(sigset_t set) {
    for (;;) {
        int signal = 0;
        if (::sigwait(&set, &signal) != 0) continue;
        int none = 0;
        if (!stopSignal.compare_exchange_strong(none, signal)) {
            RemoveLiveTemporaryFiles();
            ::_exit(128 + signal);
        }
    }
}

// Where no thread can be started for the watch: the first signal stops the run as above, and a
// later one sets the same flag again.
void OnStopSignal(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchStopSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t set = StopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        std::thread(WatchStopSignals, set).detach();
        return;
    } catch (const std::system_error&) {
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

namespace {

// The stop signal delivered and not yet taken by the watch (blocked in every thread, it waits
// for the watch's sigwait, which a loaded machine may run late); 0 when there is none. A signal
// counts from its delivery: no job starts after it.
int PendingStopSignal() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigismember(&pending, signal) == 1) return signal;
    }
    return 0;
}

}  // namespace

bool Interrupted() {
    return StopSignal() != 0;
}

int StopSignal() {
    const int taken = stopSignal.load();
    return taken != 0 ? taken : PendingStopSignal();
}

void NoteClosedOutput() {
    int none = 0;
    stopSignal.compare_exchange_strong(none, SIGPIPE);
}

}  // namespace varnel
