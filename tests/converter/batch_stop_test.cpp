// A batch stopped half-way: the running jobs finish, no job starts after the stop, and every job
// is still reported in list order.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "converter/batch_order.h"

namespace varnel {
namespace {

TEST(BatchStopTest, JobsNotStartedEndWithTheirOwnResult) {
    constexpr std::size_t kCount = 10;
    constexpr std::size_t kStopper = 2;  // the job that asks for the stop
    constexpr int kNotStarted = -1;
    // Each job waits for the one before it, so no job runs beside the stopping one.
    std::vector<std::vector<std::size_t>> after(kCount);
    for (std::size_t i = 1; i < kCount; ++i) after[i] = {i - 1};
    struct Case {
        int workers;
        bool idle;
    } cases[] = {{1, false}, {3, false}, {3, true}};
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(c.workers) + " workers" + (c.idle ? ", idle caller" : "");
        std::atomic<bool> stop{false};
        std::mutex lock;  // guards ran
        std::vector<std::size_t> ran;
        std::vector<std::pair<std::size_t, int>> reported;
        BatchSettings settings;
        settings.workers = c.workers;
        if (c.idle) settings.idle = [] {};
        settings.stop = &stop;
        settings.notStarted = [](std::size_t) { return kNotStarted; };
        RunBatchInOrder(
            after, settings,
            [&](std::size_t i) {
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    ran.push_back(i);
                }
                if (i == kStopper) stop = true;
                return static_cast<int>(i);
            },
            [&](std::size_t i, int result) { reported.emplace_back(i, result); });

        EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2})) << what;
        ASSERT_EQ(reported.size(), kCount) << what;
        for (std::size_t i = 0; i < kCount; ++i) {
            EXPECT_EQ(reported[i].first, i) << what;
            EXPECT_EQ(reported[i].second, i <= kStopper ? static_cast<int>(i) : kNotStarted)
                << what << ", job " << i;
        }
    }
}

}  // namespace
}  // namespace varnel
