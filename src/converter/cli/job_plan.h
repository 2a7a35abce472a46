// Which files a run of varnel-convert converts, and which of them may not.
#pragma once

#include <string>
#include <vector>

#include "converter/cli/options.h"

namespace varnel {

struct CliJob {
    std::string source;
    std::string target;
    // Another source of the run that this job's output would replace; this one is then not
    // converted. Empty when the output is no source of the run, or is this job's own source
    // (converted in place).
    std::string overwrites;
    // The earlier source of the run that writes the same output; this one is then not converted.
    // Empty when the output is this job's alone, or when --overwrite-within-run allows it.
    std::string sameOutputAs;
};

// The jobs of the run, in the order they run: every source with its output (CliJobs). A source
// given again for the same output (another spelling, a link to the same file, twice in a list)
// is one job, the first. With --shard K/N the sources are sorted by name (byte order) first, and
// the run takes those whose position in the list without repeats, counted from 0, is K modulo N.
// Files are told apart as BatchJobOrder does (FileKeys). Outputs that would replace another
// source, and outputs shared by two sources, are found over the whole list before anything is
// written, so every shard refuses the same sources.
std::vector<CliJob> PlanCliJobs(const CliOptions& options);

}  // namespace varnel
