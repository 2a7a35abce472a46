// Runs the jobs of a batch of conversions (varnel-convert's, the conversion windows') on several
// threads with the outcome of running them one after another in list order: a job waits for every
// earlier job that touches one of its files (its source or its target) when either of the two
// writes that file, and results are reported in list order.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace varnel {

// For each (source, target) job, the earlier jobs it must wait for. Files are told apart by the
// resolved folder and the name, and for existing files also by device and inode, so that two
// spellings or links of one file count as the same file.
std::vector<std::vector<std::size_t>> BatchJobOrder(
    const std::vector<std::pair<std::string, std::string>>& jobs);

// The default number of workers: the processors this process may run on, at least 1.
int DefaultWorkerCount();

// Calls run(i) for each i below after.size() on up to workers threads (the calling thread when
// workers is 1 and there is no idle), job i starting only once every job in after[i] has
// finished; calls report(i, result) on the calling thread for each job in list order, as soon as
// it and every earlier job have finished. When idle is given, the calling thread runs no job: it
// calls idle() about every idleEvery while it waits (a window keeps painting that way). Each
// thread runs its jobs inside a ScopedBackingReuse; at the end the heaps' free pages go back to the
// kernel (ReturnFreedMemory).
void RunBatchInOrder(const std::vector<std::vector<std::size_t>>& after, int workers,
                     const std::function<int(std::size_t)>& run,
                     const std::function<void(std::size_t, int)>& report,
                     const std::function<void()>& idle = {},
                     std::chrono::milliseconds idleEvery = std::chrono::milliseconds(20));

}  // namespace varnel
