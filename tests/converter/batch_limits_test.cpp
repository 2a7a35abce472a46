// RunBatchInOrder when the system sets limits: threads that cannot start, jobs that throw, and
// memory for only a few pictures at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "converter/batch_order.h"
#include "converter/memory_budget.h"
#include "converter/shortage.h"

namespace varnel {
namespace {

using Order = std::vector<std::vector<std::size_t>>;

// Job i waits for i - 1 when i is a multiple of 3, and for i - 5 when i is odd.
Order Chains(std::size_t count) {
    Order after(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 3 == 0 && i >= 1) after[i].push_back(i - 1);
        if (i % 2 == 1 && i >= 5) after[i].push_back(i - 5);
    }
    return after;
}

// A start that fails, as under a low process limit, once `allowed` threads have started.
ThreadStarter FailingAfter(int allowed, std::atomic<int>& started) {
    return [allowed, &started](std::function<void()> body) {
        if (started >= allowed) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        ++started;
        return std::thread(std::move(body));
    };
}

// However few threads start, every job runs after the jobs it waits for and is reported in order;
// when none starts the calling thread runs them. A job that throws ends with the result `failed`
// gives for its reason, and the batch goes on.
TEST(BatchLimitsTest, FewerThreadsAndThrowingJobsStillFinishTheBatch) {
    const Order after = Chains(24);
    struct Case {
        int workers;
        int threadsAllowed;
        bool idle;
    } cases[] = {{4, 0, false}, {4, 1, false}, {4, 2, false}, {4, 0, true}, {2, 1, true}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.workers) + " workers, " +
                                 std::to_string(c.threadsAllowed) + " start" +
                                 (c.idle ? ", idle caller" : "");
        std::atomic<int> started{0};
        std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[after.size()]);
        for (std::size_t i = 0; i < after.size(); ++i) done[i] = false;
        std::atomic<int> early{0};
        std::atomic<int> onCaller{0};
        const std::thread::id caller = std::this_thread::get_id();
        BatchSettings settings;
        settings.workers = c.workers;
        settings.startThread = FailingAfter(c.threadsAllowed, started);
        if (c.idle) settings.idle = [] {};
        settings.failed = [](std::size_t i, const JobError& error) {
            if (i == 5) {
                EXPECT_TRUE(error.outOfMemory);
            } else if (i == 7) {
                EXPECT_EQ(error.what, "broken picture");
            }
            return error.outOfMemory ? -100 : -200;
        };
        std::vector<std::pair<std::size_t, int>> reported;
        RunBatchInOrder(
            after, settings,
            [&](std::size_t i) {
                for (std::size_t j : after[i]) early += done[j] ? 0 : 1;
                done[i] = true;
                if (std::this_thread::get_id() == caller) ++onCaller;
                if (i == 5) throw std::bad_alloc();
                if (i == 7) throw std::runtime_error("broken picture");
                return static_cast<int>(i);
            },
            [&](std::size_t i, int result) { reported.emplace_back(i, result); });
        EXPECT_EQ(early, 0) << what;
        EXPECT_EQ(started, std::min(c.workers, c.threadsAllowed)) << what;
        EXPECT_EQ(onCaller, c.threadsAllowed == 0 ? 24 : 0) << what;
        ASSERT_EQ(reported.size(), after.size()) << what;
        for (std::size_t i = 0; i < reported.size(); ++i) {
            const int expected = i == 5 ? -100 : i == 7 ? -200 : static_cast<int>(i);
            EXPECT_EQ(reported[i], std::make_pair(i, expected)) << what;
        }
    }
}

// With a budget of 100 bytes and four workers, the jobs in flight never hold more than 100 bytes
// of estimates between them, a job estimated above the whole budget runs alone, and results and
// their order are those of a batch without a budget.
TEST(BatchLimitsTest, JobsRunOnlyWhileTheirEstimatesFitTheBudget) {
    const std::vector<std::uint64_t> estimates = {60, 60,  30, 10, 250, 40,  40, 20,
                                                  0,  100, 70, 30, 5,   500, 50, 50};
    const Order after(estimates.size());
    MemoryBudget budget(std::uint64_t{100});
    std::mutex lock;  // guards the three below
    std::uint64_t bytesInFlight = 0;
    int inFlight = 0;
    std::vector<std::string> faults;
    std::atomic<std::size_t> finished{0};
    BatchSettings settings;
    settings.workers = 4;
    settings.memory = &budget;
    settings.estimate = [&](std::size_t i) { return estimates[i]; };
    std::vector<std::size_t> reported;
    RunBatchInOrder(
        after, settings,
        [&](std::size_t i) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                bytesInFlight += estimates[i];
                ++inFlight;
                if (estimates[i] > 100 && inFlight > 1) {
                    faults.push_back("job " + std::to_string(i) + " is not alone");
                }
                if (inFlight > 1 && bytesInFlight > 100) {
                    faults.push_back(std::to_string(bytesInFlight) + " bytes at job " +
                                     std::to_string(i));
                }
            }
            // Each job lasts until another job runs beside it, or waits because it cannot, or no
            // job is left to come: a scheduler without a budget would let the next job in.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < giveUp) {
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    if (inFlight > 1) break;
                }
                if (budget.Waiting() > 0 || finished + 1 >= estimates.size()) break;
                std::this_thread::yield();
            }
            {
                const std::lock_guard<std::mutex> hold(lock);
                bytesInFlight -= estimates[i];
                --inFlight;
            }
            ++finished;
            return static_cast<int>(i) * 3;
        },
        [&](std::size_t i, int result) {
            EXPECT_EQ(result, static_cast<int>(i) * 3);
            reported.push_back(i);
        });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(budget.Admitted(), static_cast<long long>(estimates.size()));
    EXPECT_EQ(budget.InFlight(), 0);
    ASSERT_EQ(reported.size(), estimates.size());
    for (std::size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(reported[i], i);
}

// Jobs 0 and 1 start together (neither ends its first try before the other has begun) and meet what
// each row gives while the other runs; the four jobs after them convert. A job that failed for a
// shortage beside another is run once more, alone (nothing runs with it, nothing starts meanwhile),
// and its second result is the one reported, so the batch gives what one after another gives; a
// failure that is no shortage, or a batch that cannot tell success, is not run again. What a job
// ran short of is the thread's shortage inside failed.
TEST(BatchLimitsTest, AJobShortOfAResourceBesideOthersIsRetriedAlone) {
    enum class Crowded { RoomShort, MemoryThrown, ThreadThrown, PlainFailure };
    struct Case {
        const char* what;
        Crowded crowded;
        bool evenAlone;          // the job meets it when alone too
        bool tellsSuccess;       // settings.succeeded is given
        int attempts;            // of jobs 0 and 1
        int result;              // reported for jobs 0 and 1; 0 for their own success (i + 1)
        const char* failedText;  // the shortage failed saw on the last attempt
    } cases[] = {
        {"no room in the temporary folder", Crowded::RoomShort, false, true, 2, 0, ""},
        {"std::bad_alloc", Crowded::MemoryThrown, false, true, 2, 0, ""},
        {"a thread refused", Crowded::ThreadThrown, false, true, 2, 0, ""},
        {"a failure that is no shortage", Crowded::PlainFailure, false, true, 1, -1, ""},
        {"no room even alone", Crowded::RoomShort, true, true, 2, -1, ""},
        {"std::bad_alloc even alone", Crowded::MemoryThrown, true, true, 2, -2, "out of memory"},
        {"a thread refused even alone", Crowded::ThreadThrown, true, true, 2, -2,
         "cannot start a thread"},
        {"no way to tell success", Crowded::RoomShort, false, false, 1, -1, ""},
    };
    for (const Case& c : cases) {
        constexpr std::size_t kJobs = 6;
        std::mutex lock;  // guards the five below
        int inFlight = 0;
        int entries = 0;
        std::vector<int> attempts(kJobs, 0);
        std::vector<std::string> faults;
        std::vector<std::string> failedTexts(kJobs);
        BatchSettings settings;
        settings.workers = 4;
        if (c.tellsSuccess) settings.succeeded = [](int result) { return result >= 0; };
        settings.failed = [&](std::size_t i, const JobError&) {
            const std::lock_guard<std::mutex> hold(lock);
            failedTexts[i] = ShortageText(LastShortage());
            return -2;
        };
        std::vector<int> reported;
        RunBatchInOrder(
            Order(kJobs), settings,
            [&](std::size_t i) {
                int attempt = 0;
                int entriesAtStart = 0;
                bool crowded = false;  // another job ran during this one
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    attempt = ++attempts[i];
                    entriesAtStart = ++entries;
                    failedTexts[i].clear();  // only the last attempt's counts
                    crowded = ++inFlight > 1;
                    if (attempt > 1 && inFlight > 1) {
                        faults.push_back(std::to_string(i) + " retried beside another job");
                    }
                }
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (i < 2 && attempt == 1 && std::chrono::steady_clock::now() < giveUp) {
                    const std::lock_guard<std::mutex> hold(lock);
                    if (attempts[1 - i] > 0) break;
                }
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    crowded = crowded || inFlight > 1 || entries != entriesAtStart;
                    if (attempt > 1 && entries != entriesAtStart) {
                        faults.push_back("a job started while " + std::to_string(i) +
                                         " was retried");
                    }
                    --inFlight;
                }
                if (i > 1) return static_cast<int>(i);
                if (!crowded && !c.evenAlone) return static_cast<int>(i) + 1;
                switch (c.crowded) {
                    case Crowded::MemoryThrown:
                        throw std::bad_alloc();
                    case Crowded::ThreadThrown:
                        throw std::system_error(
                            std::make_error_code(std::errc::resource_unavailable_try_again));
                    case Crowded::PlainFailure:
                        return -1;
                    case Crowded::RoomShort:
                        break;
                }
                RecordShortage(Shortage::TemporarySpace);
                return -1;
            },
            [&](std::size_t, int result) { reported.push_back(result); });
        EXPECT_EQ(faults, std::vector<std::string>{}) << c.what;
        ASSERT_EQ(reported.size(), kJobs) << c.what;
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(attempts[i], c.attempts) << c.what << ", job " << i;
            EXPECT_EQ(reported[i], c.result == 0 ? static_cast<int>(i) + 1 : c.result)
                << c.what << ", job " << i;
            EXPECT_EQ(failedTexts[i], c.failedText) << c.what << ", job " << i;
        }
        for (std::size_t i = 2; i < kJobs; ++i) {
            EXPECT_EQ(attempts[i], 1) << c.what << ", job " << i;
            EXPECT_EQ(reported[i], static_cast<int>(i)) << c.what << ", job " << i;
        }
    }
}

}  // namespace
}  // namespace varnel
