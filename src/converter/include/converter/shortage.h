// A shortage of what a batch holds between its jobs (room in the temporary folder, memory,
// threads): not a property of the file being converted, so the job may succeed once the jobs
// beside it have finished. Each thread keeps the first shortage met since it last cleared it; the
// converter records one where it fails for want of such a resource (a backing block's room or
// mapping), the batch scheduler where a job throws for one.
#pragma once

namespace varnel {

enum class Shortage {
    None,
    TemporarySpace,  // the temporary folder had no room for a backing block
    Memory,          // memory (or address space) could not be had
    Threads,         // a thread could not be started
    OutputSpace,     // the output's file system had no room (other jobs' outputs may fill it)
};

// The first shortage recorded on this thread since ClearShortage; None when there was none.
Shortage LastShortage();
void ClearShortage();
// Records shortage on this thread unless one is recorded already.
void RecordShortage(Shortage shortage);

// "temporary folder full", "out of memory", "cannot start a thread"; empty for None and for
// OutputSpace, whose job's own failure tells which folder is full.
const char* ShortageText(Shortage shortage);

}  // namespace varnel
