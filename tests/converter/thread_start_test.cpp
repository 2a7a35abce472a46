// The workers' thread start: a worker runs below the thread that started it, which keeps its own
// priority.
#include "converter/thread_start.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace varnel {
namespace {

int OwnNice() {
    // -1 is a valid nice value as well as getpriority's error result, so errno has to be cleared
    // first to tell them apart.
    errno = 0;
    // On Linux each thread has its own nice value, read by passing its thread id.
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    EXPECT_EQ(errno, 0);
    return nice;
}

TEST(ThreadStartTest, WorkersRunBelowTheStartingThread) {
    const int caller = OwnNice();
    // 19 is the highest nice value, which leaves no room for a lower worker.
    if (caller >= 19) GTEST_SKIP() << "the caller already runs at the lowest priority";
    struct Case {
        const char* name;
        ThreadStarter start;
        bool lower;
    } cases[] = {{"StartThread", StartThread, true},
                 {"StartThreadAtCallerPriority", StartThreadAtCallerPriority, false}};
    for (const Case& c : cases) {
        int worker = caller;
        std::thread thread = c.start([&] { worker = OwnNice(); });
        // The join makes the worker's write to the captured variable visible before it is read.
        thread.join();
        if (c.lower) {
            EXPECT_GT(worker, caller) << c.name;
        } else {
            EXPECT_EQ(worker, caller) << c.name;
        }
        EXPECT_EQ(OwnNice(), caller) << c.name << ": the starting thread keeps its priority";
    }
}

}  // namespace
}  // namespace varnel
