// varnel-convert: runs one of the converter's four operations on one or more sources.
//   varnel-convert jpeg|png|bmp|tiff SOURCE TARGET [options]
//   varnel-convert jpeg|png|bmp|tiff -o DIR SOURCE... [options]
//   varnel-convert --help | -h | --version
// Prints the result of each file in words on standard output, in the order given, and a summary
// line on standard error; the exit status tells all done from some failed from nothing done
// (run_report.h), 2 on a usage error (with the usage on standard error); --help and --version
// print to standard output and exit with 0. With -j N, N files are converted at once; the
// outputs, lines and exit code are those of converting them one after another; fewer run at once
// when the system cannot start that many threads, or while the pictures in flight would take more
// memory than the system has available. On a terminal, standard error shows the progress.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "converter/batch_order.h"
#include "converter/cli/dry_run.h"
#include "converter/cli/interrupt.h"
#include "converter/cli/job_plan.h"
#include "converter/cli/name_list.h"
#include "converter/cli/options.h"
#include "converter/cli/run_report.h"
#include "converter/convert_picture.h"
#include "converter/converter.h"
#include "converter/decode.h"
#include "converter/freed_memory.h"
#include "converter/memory_budget.h"

namespace {

// Results of a job besides the operations' own.
constexpr int kSkipped = 100;     // the output exists and --skip-existing keeps it
constexpr int kNotStarted = 101;  // interrupted before the job started
constexpr int kSameOutput = 102;  // an earlier source of the run writes this output

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintLine(const varnel::CliJob& job, const std::string& text) {
    varnel::PrintCliLine(stdout, job, text);
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    varnel::KeepFreedMemoryForReuse();
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (varnel::FindCliInfoRequest(args)) {
        case varnel::CliInfoRequest::Help:
            std::fputs(varnel::CliUsage(), stdout);
            return 0;
        case varnel::CliInfoRequest::Version:
            std::fputs(varnel::CliVersionText().c_str(), stdout);
            return 0;
        case varnel::CliInfoRequest::None:
            break;
    }
    varnel::CliOptions options;
    std::string error;
    if (!varnel::ParseCliOptions(args, options, error)) {
        std::fprintf(stderr, "varnel-convert: %s\n%s", error.c_str(), varnel::CliUsage());
        return varnel::kExitUsage;
    }
    if (!options.filesFrom.empty() &&
        !varnel::LoadNameList(options.filesFrom, options.nulSeparated, options.sources, error)) {
        std::fprintf(stderr, "varnel-convert: %s\n", error.c_str());
        return varnel::kExitUsage;
    }
    const std::vector<varnel::CliJob> plan = varnel::PlanCliJobs(options);
    if (options.dryRun) {
        const varnel::CliTally tally = varnel::DryRunCliJobs(options, plan, stdout);
        std::fprintf(stderr, "varnel-convert: %s\n",
                     varnel::CliSummary(tally, SecondsSince(start), true).c_str());
        return varnel::CliExitStatus(tally, false);
    }

    varnel::CatchInterrupt();
    std::vector<std::pair<std::string, std::string>> jobs;
    for (const varnel::CliJob& job : plan) jobs.emplace_back(job.source, job.target);
    auto skips = [&](std::size_t i) { return options.skipExisting && Exists(jobs[i].second); };

    varnel::BatchSettings settings;
    settings.workers = options.workers > 0 ? options.workers : varnel::DefaultWorkerCount();
    const varnel::ConversionSettings conversion = varnel::CliConversion(options);
    // A job estimated above all the memory the run could ever have fails with "out of memory"
    // before it takes any (the estimate is asked inside the job's failure handling).
    const std::uint64_t ceiling = varnel::MemoryCeiling("");
    settings.estimate = [&](std::size_t i) -> std::uint64_t {
        if (!plan[i].sameOutputAs.empty() || skips(i)) return 0;
        const std::uint64_t bytes = varnel::ConversionWorkingBytes(jobs[i].first, conversion);
        if (bytes > ceiling) throw std::bad_alloc();
        return bytes;
    };
    // Why a job that threw did not convert, or what was wrong with a source that converted in
    // part, written by its worker before it is reported.
    std::vector<std::string> notes(jobs.size());
    settings.failed = [&](std::size_t i, const varnel::JobError& error) {
        notes[i] = error.outOfMemory ? "out of memory" : "failed (" + error.what + ")";
        return 0;
    };
    auto run = [&](std::size_t i) {
        if (varnel::Interrupted()) return kNotStarted;
        if (!plan[i].sameOutputAs.empty()) return kSameOutput;
        if (skips(i)) return kSkipped;
        const int result = varnel::RunCliJob(options, jobs[i].first, jobs[i].second);
        if (result == varnel::ConvertOk) notes[i] = varnel::LastSourceDamage();
        return result;
    };

    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    std::size_t reported = 0;
    varnel::CliTally tally;
    auto report = [&](std::size_t i, int result) {
        ++reported;
        std::string text;
        if (result == kNotStarted) {
            ++tally.notStarted;
        } else if (result == kSkipped) {
            ++tally.skipped;
            text = "skipped, output exists";
        } else if (result == kSameOutput) {
            ++tally.failed;
            text = "not converted, same output as " + plan[i].sameOutputAs;
        } else if (result == varnel::ConvertOk) {
            ++tally.converted;
            text = "converted";
            if (!notes[i].empty()) {
                ++tally.damaged;
                text += ", source damaged: " + notes[i];
            }
        } else {
            ++tally.failed;
            text = notes[i].empty() ? varnel::ConvertResultText(result) : notes[i];
        }
        // The progress line is taken away for the file's line and drawn again below it.
        if (showProgress) std::fputs("\r\033[K", stderr);
        if (!text.empty()) PrintLine(plan[i], text);
        if (showProgress) {
            std::fputs(varnel::CliProgress(reported, jobs.size(), SecondsSince(start)).c_str(),
                       stderr);
            std::fflush(stderr);
        }
    };
    varnel::RunBatchInOrder(varnel::BatchJobOrder(jobs), settings, run, report);
    if (showProgress) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "varnel-convert: %s\n",
                 varnel::CliSummary(tally, SecondsSince(start), false).c_str());
    return varnel::CliExitStatus(tally, varnel::Interrupted());
}
