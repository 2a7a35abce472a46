// Which files a run of varnel-convert converts, and which of them may not.
#pragma once

#include <string>
#include <vector>

#include "converter/cli/options.h"

namespace varnel {

struct CliJob {
    std::string source;
    std::string target;
    // The earlier source of the run that writes the same output; this one is then not converted.
    // Empty when the output is this job's alone, or when --overwrite-within-run allows it.
    std::string sameOutputAs;
};

// The jobs of the run, in the order they run: every source with its output (CliJobs). With
// --shard K/N the sources are sorted by name (byte order) and the run takes those whose position,
// counted from 0, is K modulo N; outputs shared by two sources are found over the whole sorted
// list, so every shard fails the same sources.
std::vector<CliJob> PlanCliJobs(const CliOptions& options);

}  // namespace varnel
