#include "converter/batch_order.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "batch/cpu_quota.h"
#include "converter/backing_store.h"
#include "converter/freed_memory.h"
#include "converter/shortage.h"
#include "core/paths.h"

namespace varnel {

std::vector<std::string> FileKeys(const std::string& path) {
    std::vector<std::string> keys;
    const std::string folder = core::FolderOf(path);
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                         &std::free);
    keys.push_back(core::JoinPath(resolved ? resolved.get() : folder, core::FileNameOf(path)));
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        std::string key = "#";
        key.append(std::to_string(st.st_dev)).append(":").append(std::to_string(st.st_ino));
        keys.push_back(std::move(key));
    }
    return keys;
}

namespace {

bool Stopped(const BatchSettings& settings) {
    return settings.stop != nullptr && settings.stop->load();
}

// Runs job once the memory budget admits its estimate, unless the batch was stopped before it
// could start. An exception, from the job or from its admission, ends the job with the result
// settings.failed gives for it. The thread's shortage is cleared first, so that afterwards it
// tells what the job ran short of; an exception for want of memory or of a thread records it.
int RunAdmitted(std::size_t job, const BatchSettings& settings, MemoryBudget& memory,
                const std::function<int(std::size_t)>& run) {
    ClearShortage();
    const auto notStarted = [&] { return settings.notStarted ? settings.notStarted(job) : 0; };
    if (Stopped(settings)) return notStarted();
    JobError error;
    try {
        const MemoryBudget::Admission admitted =
            memory.Admit(settings.estimate ? settings.estimate(job) : 0);
        if (Stopped(settings)) return notStarted();
        return run(job);
    } catch (const std::bad_alloc& e) {
        RecordShortage(Shortage::Memory);
        error = {true, e.what()};
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::resource_unavailable_try_again) {
            RecordShortage(Shortage::Threads);
        }
        error = {false, e.what()};
    } catch (const std::exception& e) {
        error = {false, e.what()};
    } catch (...) {
        error = {false, "unknown exception"};
    }
    return settings.failed ? settings.failed(job, error) : 0;
}

}  // namespace

std::vector<std::vector<std::size_t>> BatchJobOrder(
    const std::vector<std::pair<std::string, std::string>>& jobs) {
    struct Use {
        std::size_t job;
        bool writes;
    };
    std::map<std::string, std::vector<Use>> uses;
    std::vector<std::vector<std::size_t>> after(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::pair<std::string, bool> files[] = {{jobs[i].first, false},
                                                      {jobs[i].second, true}};
        for (const auto& [path, writes] : files) {
            for (const std::string& key : FileKeys(path)) {
                std::vector<Use>& list = uses[key];
                for (const Use& use : list) {
                    if ((use.writes || writes) && use.job != i) after[i].push_back(use.job);
                }
                list.push_back({i, writes});
            }
        }
        std::sort(after[i].begin(), after[i].end());
        after[i].erase(std::unique(after[i].begin(), after[i].end()), after[i].end());
    }
    return after;
}

std::vector<std::size_t> BatchTakeOrder(const std::vector<std::vector<std::size_t>>& after,
                                        const std::function<std::uint64_t(std::size_t)>& weight) {
    const std::size_t count = after.size();
    std::vector<std::size_t> order(count);
    if (!weight) {
        for (std::size_t i = 0; i < count; ++i) order[i] = i;
        return order;
    }
    std::vector<std::uint64_t> weights(count);
    for (std::size_t i = 0; i < count; ++i) weights[i] = weight(i);
    std::vector<char> taken(count, 0);
    std::size_t first = 0;  // the first job not yet taken
    for (std::size_t step = 0; step < count; ++step) {
        while (taken[first]) ++first;
        // The first job not taken can always be taken: it waits only for earlier jobs.
        std::size_t best = first;
        const std::size_t end = std::min(count, first + kTakeAhead);
        for (std::size_t i = first + 1; i < end; ++i) {
            if (taken[i] || weights[i] <= weights[best]) continue;
            if (std::all_of(after[i].begin(), after[i].end(),
                            [&](std::size_t j) { return taken[j] != 0; })) {
                best = i;
            }
        }
        taken[best] = 1;
        order[step] = best;
    }
    return order;
}

int DefaultWorkerCount() {
    int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        processors = CPU_COUNT(&set);
    }
    const int quota = CpuQuotaLimit();
    return quota > 0 ? std::min(processors, quota) : processors;
}

void RunBatchInOrder(const std::vector<std::vector<std::size_t>>& after,
                     const BatchSettings& settings, const std::function<int(std::size_t)>& run,
                     const std::function<void(std::size_t, int)>& report) {
    const std::size_t count = after.size();
    MemoryBudget& memory = settings.memory != nullptr ? *settings.memory : MemoryBudget::System();
    const auto runOne = [&](std::size_t job) { return RunAdmitted(job, settings, memory, run); };
    // A job that failed for a shortage while others ran beside it gets another try alone.
    const auto failedShort = [&](int result) {
        return LastShortage() != Shortage::None && settings.succeeded &&
               !settings.succeeded(result);
    };
    const std::vector<std::size_t> order = BatchTakeOrder(after, settings.weight);
    std::mutex lock;  // guards the fields below
    std::condition_variable changed;
    std::size_t next = 0;  // the next job in order to take
    std::vector<std::optional<int>> results(count);
    int running = 0;           // jobs started and not finished, a lone retry excepted
    std::size_t starts = 0;    // jobs started so far, lone retries excepted
    int lonesWanted = 0;       // workers waiting to retry a job alone
    bool loneRunning = false;  // a job is being retried alone
    // A worker that waits or ends keeps no blocks: their room may be what a lone job needs. It
    // counts as running until they are gone.
    const auto releaseKept = [&](std::unique_lock<std::mutex>& hold) {
        ++running;
        hold.unlock();
        ScopedBackingReuse::ReleaseKept();
        hold.lock();
        --running;
        changed.notify_all();
    };
    auto work = [&] {
        const ScopedBackingReuse reuse;  // each worker reuses its own pixel blocks
        std::unique_lock<std::mutex> hold(lock);
        while (next < count) {
            const std::size_t job = order[next++];
            // Every job waited for comes earlier in order and is already taken, so the earliest
            // unfinished job taken can always run. No job starts while one waits to be retried
            // alone.
            const auto ready = [&] {
                return lonesWanted == 0 && !loneRunning &&
                       std::all_of(after[job].begin(), after[job].end(),
                                   [&](std::size_t j) { return results[j].has_value(); });
            };
            if (!ready()) {
                releaseKept(hold);
                changed.wait(hold, ready);
            }
            const std::size_t startsBefore = starts++;
            const bool besideAtStart = ++running > 1;
            hold.unlock();
            int result = runOne(job);
            const bool retry = failedShort(result) && !Stopped(settings);
            hold.lock();
            --running;
            changed.notify_all();
            if (retry && (besideAtStart || starts != startsBefore + 1)) {
                ++lonesWanted;
                changed.notify_all();
                changed.wait(hold, [&] { return running == 0 && !loneRunning; });
                --lonesWanted;
                loneRunning = true;
                hold.unlock();
                result = runOne(job);
                hold.lock();
                loneRunning = false;
            }
            results[job] = result;
            changed.notify_all();
        }
        releaseKept(hold);
    };
    std::vector<std::thread> threads;
    if (settings.idle || (settings.workers > 1 && count > 1)) {
        const std::size_t threadCount =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(settings.workers, 1)), count);
        threads.reserve(threadCount);
        for (std::size_t t = 0; t < threadCount; ++t) {
            try {
                threads.push_back(settings.startThread(work));
            } catch (const std::exception&) {
                break;  // the threads already running do the work
            }
        }
    }
    if (threads.empty()) {
        const ScopedBackingReuse reuse;
        for (std::size_t i = 0; i < count; ++i) report(i, runOne(i));
    }
    for (std::size_t i = 0; i < count && !threads.empty(); ++i) {
        int result = 0;
        {
            std::unique_lock<std::mutex> hold(lock);
            const auto finished = [&] { return results[i].has_value(); };
            if (settings.idle) {
                while (!changed.wait_for(hold, settings.idleEvery, finished)) {
                    hold.unlock();
                    settings.idle();
                    hold.lock();
                }
            } else {
                changed.wait(hold, finished);
            }
            result = *results[i];
        }
        report(i, result);
    }
    for (std::thread& thread : threads) thread.join();
    ReturnFreedMemory();
}

}  // namespace varnel
