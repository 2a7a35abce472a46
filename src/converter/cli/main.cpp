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
// memory than the system has available or more room than the temporary folder has, and a file that
// ran short of one of these beside others is converted again alone. On a terminal, standard error
// shows the progress.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "converter/batch_order.h"
#include "converter/cli/dry_run.h"
#include "converter/cli/failure_reason.h"
#include "converter/cli/interrupt.h"
#include "converter/cli/job_plan.h"
#include "converter/cli/json_line.h"
#include "converter/cli/name_list.h"
#include "converter/cli/options.h"
#include "converter/cli/run_report.h"
#include "converter/cli/source_tree.h"
#include "converter/cli/standard_streams.h"
#include "converter/convert_picture.h"
#include "converter/converter.h"
#include "converter/decode.h"
#include "converter/freed_memory.h"
#include "converter/memory_budget.h"
#include "converter/picture_size.h"
#include "converter/resize.h"
#include "converter/shortage.h"
#include "converter/temporary_files.h"
#include "core/paths.h"

namespace {

// Results of a job besides the operations' own.
constexpr int kSkipped = 100;     // the output exists and --skip-existing keeps it
constexpr int kNotStarted = 101;  // interrupted before the job started
constexpr int kSameOutput = 102;  // an earlier source of the run writes this output
constexpr int kOverwrites = 103;  // the output is another source of the run

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A closed standard output (`| head` has read its lines) stops the run as SIGPIPE would, quietly.
// The lines go to standard error instead when the output itself goes to standard output.
void PrintLine(std::FILE* out, const varnel::CliJob& job, const std::string& text) {
    errno = 0;
    varnel::PrintCliLine(out, job, text);
    if (std::ferror(out) && errno == EPIPE) varnel::NoteClosedOutput();
}

void PrintJson(std::FILE* out, const std::string& line) {
    errno = 0;
    std::fputs(line.c_str(), out);
    std::fflush(out);
    if (std::ferror(out) && errno == EPIPE) varnel::NoteClosedOutput();
}

// A file's size, -1 when it has none.
std::int64_t FileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// The folders below -o that a tree (-r) or a --name template puts outputs in; a folder that
// cannot be made fails its files when they are written.
void MakeOutputFolders(const varnel::CliOptions& options, const std::vector<varnel::CliJob>& plan) {
    std::error_code ignored;
    if (options.outputFolder.empty() ||
        !std::filesystem::is_directory(options.outputFolder, ignored)) {
        return;  // -o must exist: it is never made
    }
    std::set<std::string> folders;
    for (const varnel::CliJob& job : plan) folders.insert(core::FolderOf(job.target));
    for (const std::string& folder : folders) std::filesystem::create_directories(folder, ignored);
}

// The temporary files that killed runs left in the output folders, removed before this run
// writes there.
void RemoveStaleTemporaries(const std::vector<varnel::CliJob>& plan) {
    std::set<std::string> folders;
    for (const varnel::CliJob& job : plan) folders.insert(core::FolderOf(job.target));
    for (const std::string& folder : folders) {
        const std::size_t removed = varnel::RemoveStaleTemporaryFiles(folder);
        if (removed > 0) {
            std::fprintf(stderr,
                         "varnel-convert: removed %zu temporary file%s that a killed run left in "
                         "%s\n",
                         removed, removed == 1 ? "" : "s", folder.empty() ? "." : folder.c_str());
        }
    }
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
    if (options.recursive && !varnel::ExpandSourceTrees(options, error)) {
        std::fprintf(stderr, "varnel-convert: %s\n", error.c_str());
        return varnel::kExitUsage;
    }
    const std::vector<varnel::CliJob> plan = varnel::PlanCliJobs(options);
    if (options.dryRun) {
        const varnel::CliTally tally = varnel::DryRunCliJobs(options, plan, stdout);
        std::fprintf(stderr, "varnel-convert: %s\n",
                     varnel::CliSummary(tally, SecondsSince(start), true).c_str());
        return varnel::CliExitStatus(tally, 0);
    }

    varnel::CatchStopSignals();
    std::vector<std::pair<std::string, std::string>> jobs;
    for (const varnel::CliJob& job : plan) jobs.emplace_back(job.source, job.target);
    varnel::StandardStreams streams;
    if (options.outputFolder.empty() &&
        !streams.Prepare(jobs.front().first, jobs.front().second, error)) {
        std::fprintf(stderr, "varnel-convert: %s\n", error.c_str());
        return varnel::kExitNothingDone;
    }
    std::FILE* const lines = streams.writesStandardOutput() ? stderr : stdout;
    if (!streams.writesStandardOutput()) RemoveStaleTemporaries(plan);
    MakeOutputFolders(options, plan);
    auto skips = [&](std::size_t i) { return options.skipExisting && Exists(jobs[i].second); };

    varnel::BatchSettings settings;
    settings.workers = options.workers > 0 ? options.workers : varnel::DefaultWorkerCount();
    const varnel::ConversionSettings conversion = varnel::CliConversion(options);
    // A job estimated above all the memory the run could ever have fails with "out of memory"
    // before it takes any (the estimate is asked inside the job's failure handling).
    const std::uint64_t ceiling = varnel::MemoryCeiling("");
    // Jobs estimated above all the memory the run may have (MemoryCeiling), written before
    // they are reported.
    std::vector<char> overCeiling(jobs.size(), 0);
    settings.estimate = [&](std::size_t i) -> std::uint64_t {
        if (!plan[i].overwrites.empty() || !plan[i].sameOutputAs.empty() || skips(i)) return 0;
        const std::uint64_t bytes = varnel::ConversionWorkingBytes(jobs[i].first, conversion);
        if (bytes > ceiling) {
            overCeiling[i] = 1;  // no later try on this machine can give it more
            throw std::bad_alloc();
        }
        return bytes;
    };
    // Why a job that threw or ran short of a resource did not convert, or what was wrong with a
    // source that converted in part, written by its worker before it is reported (again by a
    // retry).
    std::vector<std::string> notes(jobs.size());
    settings.failed = [&](std::size_t i, const varnel::JobError& error) {
        const varnel::Shortage shortage = varnel::LastShortage();
        notes[i] = shortage != varnel::Shortage::None ? varnel::ShortageText(shortage)
                                                      : "failed (" + error.what + ")";
        return 0;
    };
    settings.succeeded = [](int result) { return result == varnel::ConvertOk; };
    // Larger sources are taken first, so that the run does not end on one large picture alone.
    if (settings.workers > 1) {
        settings.weight = [&](std::size_t i) -> std::uint64_t {
            struct stat st {};
            if (!plan[i].overwrites.empty() || !plan[i].sameOutputAs.empty() ||
                ::stat(jobs[i].first.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                return 0;
            }
            return static_cast<std::uint64_t>(st.st_size);
        };
    }
    std::vector<double> milliseconds(jobs.size());
    std::vector<std::string> leftOut(jobs.size());  // what a conversion left out, for -v
    auto run = [&](std::size_t i) {
        if (varnel::Interrupted()) return kNotStarted;
        if (!plan[i].overwrites.empty()) return kOverwrites;
        if (!plan[i].sameOutputAs.empty()) return kSameOutput;
        if (skips(i)) return kSkipped;
        const auto began = std::chrono::steady_clock::now();
        const int result = varnel::RunCliJob(options, jobs[i].first, jobs[i].second);
        notes[i] = result == varnel::ConvertOk ? varnel::LastSourceDamage()
                                               : varnel::ShortageText(varnel::LastShortage());
        if (result == varnel::ConvertUnreadable && notes[i].empty()) {
            notes[i] = varnel::LastDecodeFailure();  // how a damaged source failed
        }
        if (result == varnel::ConvertOk) leftOut[i] = varnel::LastConversionNote();
        milliseconds[i] = 1000 * SecondsSince(began);
        return result;
    };

    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    std::size_t reported = 0;
    varnel::CliTally tally;
    auto report = [&](std::size_t i, int result) {
        ++reported;
        varnel::JsonResult line;
        line.source = plan[i].source;
        line.output = plan[i].target;
        line.status = "failed";
        if (result == kNotStarted) {
            ++tally.notStarted;
            line.status = "not-started";
            line.text = "not started (interrupted)";
            line.retryable = true;
        } else if (result == kSkipped) {
            ++tally.skipped;
            line.status = "skipped";
            line.text = "skipped, output exists";
        } else if (result == kOverwrites) {
            ++tally.failed;
            line.reason = "output-is-a-source";
            line.text = "not converted, output is the source " + plan[i].overwrites;
        } else if (result == kSameOutput) {
            ++tally.failed;
            line.reason = "same-output";
            line.text = "not converted, same output as " + plan[i].sameOutputAs;
        } else if (result == varnel::ConvertOk) {
            ++tally.converted;
            line.status = "converted";
            line.text = "converted";
            if (!notes[i].empty()) {
                ++tally.damaged;
                line.status = "damaged";
                line.reason = "damaged";
                line.text += ", source damaged: " + notes[i];
            }
            line.bytesOut = FileBytes(jobs[i].second);
        } else {
            varnel::FailureReason why =
                varnel::ExplainFailure(jobs[i].first, jobs[i].second, result, notes[i]);
            if (overCeiling[i] != 0) {
                why.code = "memory-too-small";
                why.retryable = false;
            }
            ++tally.failed;
            if (why.retryable) ++tally.retryable;
            line.reason = why.code;
            line.text = why.text;
            line.retryable = why.retryable;
        }
        line.bytesIn = FileBytes(jobs[i].first);
        if (milliseconds[i] > 0) line.ms = static_cast<std::int64_t>(milliseconds[i] + 0.5);
        if (options.verbose && result == varnel::ConvertOk) {
            line.text += " (" + std::to_string(line.bytesIn) + " -> " +
                         std::to_string(line.bytesOut) + " bytes, " + std::to_string(line.ms) +
                         " ms" + (leftOut[i].empty() ? "" : "; " + leftOut[i]) + ")";
        }
        // -q keeps the lines of files that failed or came from damaged sources.
        const bool quietened =
            options.quiet && (line.status == "skipped" || line.status == "converted");
        // The progress line is taken away for the file's line and drawn again below it.
        if (showProgress) std::fputs("\r\033[K", stderr);
        if (options.json) {
            if (!quietened) PrintJson(lines, varnel::JsonLine(line));
        } else if (result != kNotStarted && !quietened) {
            PrintLine(lines, plan[i], line.text);
        }
        if (showProgress) {
            std::fputs(varnel::CliProgress(reported, jobs.size(), SecondsSince(start)).c_str(),
                       stderr);
            std::fflush(stderr);
        }
    };
    varnel::RunBatchInOrder(varnel::BatchJobOrder(jobs), settings, run, report);
    if (showProgress) std::fputs("\r\033[K", stderr);
    if (tally.converted > 0 && !streams.Deliver()) {
        if (errno == EPIPE) {
            varnel::NoteClosedOutput();
        } else {
            ++tally.failed;
            --tally.converted;
            std::fputs("varnel-convert: the output could not be written to standard output\n",
                       stderr);
        }
    }
    std::fprintf(stderr, "varnel-convert: %s\n",
                 varnel::CliSummary(tally, SecondsSince(start), false).c_str());
    return varnel::CliExitStatus(tally, varnel::StopSignal());
}
