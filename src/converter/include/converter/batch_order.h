// Runs the jobs of a batch of conversions (varnel-convert's, the conversion windows') on several
// threads with the outcome of running them one after another in list order: a job waits for every
// earlier job that touches one of its files (its source or its target) when either of the two
// writes that file, and results are reported in list order.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "converter/memory_budget.h"
#include "converter/thread_start.h"

namespace varnel {

// The names one file goes by: its resolved folder joined with its name, and, when the file exists,
// "#" and its device and inode (stat, so a link counts as the file it names). Two paths with a
// key in common are one file.
std::vector<std::string> FileKeys(const std::string& path);

// For each (source, target) job, the earlier jobs it must wait for. Files are told apart by the
// resolved folder and the name, and for existing files also by device and inode, so that two
// spellings or links of one file count as the same file.
std::vector<std::vector<std::size_t>> BatchJobOrder(
    const std::vector<std::pair<std::string, std::string>>& jobs);

// The default number of workers: the processors this process may run on (its affinity), no more
// than its control group's CPU quota allows, at least 1.
int DefaultWorkerCount();

// Why a job ended with an exception instead of a result.
struct JobError {
    bool outOfMemory = false;  // the exception was std::bad_alloc
    std::string what;          // its what() text ("unknown exception" for a non-standard one)
};

// How a batch runs, besides its jobs. Every field has a working default.
struct BatchSettings {
    // Threads that run jobs at once. Fewer run when the system cannot start that many (down to the
    // calling thread alone); the outcome is the same.
    int workers = 1;
    // When given, the calling thread runs no job while worker threads run: it calls idle() about
    // every idleEvery while it waits (a window keeps painting that way).
    std::function<void()> idle;
    std::chrono::milliseconds idleEvery{20};
    // The working memory job i is estimated to take (PictureWorkingBytes); a job starts only once
    // memory admits it. Without it every job counts as 0 bytes.
    std::function<std::uint64_t(std::size_t)> estimate;
    MemoryBudget* memory = nullptr;  // null: MemoryBudget::System()
    ThreadStarter startThread = StartThreadAtCallerPriority;
    // The result of job i when run(i) threw (called on the thread that ran it). Without it such a
    // job's result is 0.
    std::function<int(std::size_t, const JobError&)> failed;
    // Whether a result (of run or of failed) is a success. When given, a job that did not succeed
    // and met a shortage of what the batch holds (shortage.h: room in the temporary folder,
    // memory, threads; std::bad_alloc and a refused thread start count) while another job ran
    // beside it is run once more, alone, once every job in flight has finished (no job starts
    // meanwhile); the second result is the job's. Without it no job is run again.
    std::function<bool(int result)> succeeded;
    // Once *stop is true (it may be set from any thread, the idle call included), no job starts
    // any more: the jobs already running finish, and every job not started ends with the result
    // notStarted gives (called on the thread that would have run it; without it, 0).
    const std::atomic<bool>* stop = nullptr;
    std::function<int(std::size_t)> notStarted;
    // How long job i is expected to take against the others (varnel-convert: its source's size
    // in bytes). When given, workers take the heaviest job among the next kTakeAhead not yet
    // taken whose waits are all taken, so that a long job does not start last and run alone at
    // the end; without it, jobs are taken in list order. Reports stay in list order.
    std::function<std::uint64_t(std::size_t)> weight;
};

// How far ahead of the first job not yet taken workers look for the heaviest (BatchSettings::
// weight): a report waits for at most this many jobs taken after it.
constexpr std::size_t kTakeAhead = 64;

// The order in which workers take the jobs: list order without weights; with them, at each step
// the heaviest (the earliest of equals) among the next kTakeAhead jobs not yet taken whose jobs
// in after are all taken already. Every job comes after the jobs it waits for.
std::vector<std::size_t> BatchTakeOrder(const std::vector<std::vector<std::size_t>>& after,
                                        const std::function<std::uint64_t(std::size_t)>& weight);

// Calls run(i) for each i below after.size() on up to settings.workers threads (the calling thread
// when one worker is asked for and there is no idle, or when no thread can be started), job i
// starting only once every job in after[i] has finished and the memory budget admits its estimate;
// calls report(i, result) on the calling thread for each job in list order, as soon as it and
// every earlier job have finished. An exception from run(i) never leaves a worker: the job ends
// with the result settings.failed gives. A job that failed for a shortage beside others is retried
// alone (settings.succeeded), so that what a batch gives does not depend on how many jobs ran at
// once: LastShortage (shortage.h) on the thread that ran the job tells, inside run and failed,
// what the job ran short of. Each thread runs its jobs inside a ScopedBackingReuse and gives back
// the blocks it keeps whenever it waits to start one; at the end the heaps' free pages go back to
// the kernel (ReturnFreedMemory). A stopped batch still
// reports every job.
void RunBatchInOrder(const std::vector<std::vector<std::size_t>>& after,
                     const BatchSettings& settings, const std::function<int(std::size_t)>& run,
                     const std::function<void(std::size_t, int)>& report);

}  // namespace varnel
