// varnel-convert --dry-run: what each job would do, told without decoding or writing anything.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "converter/cli/job_plan.h"
#include "converter/cli/options.h"
#include "converter/cli/run_report.h"

namespace varnel {

// "SOURCE -> TARGET: text" and a line end on out, flushed.
void PrintCliLine(std::FILE* out, const CliJob& job, const std::string& text);

// Prints a line per job on out: "would convert", "would replace", "would skip, output exists"
// (--skip-existing), or "would fail, " and why (the same output as an earlier source, no such
// source, a header no reader takes); returns the counts.
CliTally DryRunCliJobs(const CliOptions& options, const std::vector<CliJob>& jobs, std::FILE* out);

}  // namespace varnel
