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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "converter/batch_order.h"
#include "converter/cli/dry_run.h"
#include "converter/cli/interrupt.h"
#include "converter/cli/job_plan.h"
#include "converter/cli/name_list.h"
#include "converter/cli/options.h"
#include "converter/cli/run_report.h"
#include "converter/cli/standard_streams.h"
#include "converter/converter.h"
#include "converter/decode.h"
#include "converter/freed_memory.h"
#include "converter/picture_size.h"
#include "converter/resize.h"
#include "converter/temporary_files.h"
#include "core/paths.h"

namespace {

// The working memory of a job: the decoded picture and its converted copy, at up to 4 bytes a
// pixel each; the copy at its resized size when a resize enlarges the picture.
std::uint64_t JobBytes(const std::string& source, const varnel::ResizeSpec& resize) {
    const std::uint64_t decoded = varnel::PictureWorkingBytes(source, 1);
    const std::optional<varnel::PictureSize> size = varnel::ReadPictureSize(source);
    if (decoded == 0 || !resize.enlarge || !size) return decoded * 2;
    // Within kMaxPixels (decoded is not 0), so each side fits in an int.
    const varnel::ResizedSize resized = varnel::ResizedSizeOf(resize, static_cast<int>(size->width),
                                                              static_cast<int>(size->height));
    const std::uint64_t copy = std::uint64_t{4} * static_cast<std::uint64_t>(resized.width) *
                               static_cast<std::uint64_t>(resized.height);
    return decoded + std::max(decoded, copy);
}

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

// A closed standard output (`| head` has read its lines) stops the run as SIGPIPE would, quietly.
// The lines go to standard error instead when the output itself goes to standard output.
void PrintLine(std::FILE* out, const varnel::CliJob& job, const std::string& text) {
    errno = 0;
    varnel::PrintCliLine(out, job, text);
    if (std::ferror(out) && errno == EPIPE) varnel::NoteClosedOutput();
}

// " (12,345 -> 6,789 bytes, 41 ms)" for -v.
std::string Details(const std::string& source, const std::string& target, double ms) {
    struct stat in {
    }, out{};
    std::string text = " (";
    if (::stat(source.c_str(), &in) == 0 && ::stat(target.c_str(), &out) == 0) {
        text += std::to_string(in.st_size) + " -> " + std::to_string(out.st_size) + " bytes, ";
    }
    return text + std::to_string(static_cast<long long>(ms + 0.5)) + " ms)";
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
    auto skips = [&](std::size_t i) { return options.skipExisting && Exists(jobs[i].second); };

    varnel::BatchSettings settings;
    settings.workers = options.workers > 0 ? options.workers : varnel::DefaultWorkerCount();
    settings.estimate = [&](std::size_t i) -> std::uint64_t {
        if (!plan[i].sameOutputAs.empty() || skips(i)) return 0;
        return JobBytes(jobs[i].first, options.resize);
    };
    // Why a job that threw did not convert, or what was wrong with a source that converted in
    // part, written by its worker before it is reported.
    std::vector<std::string> notes(jobs.size());
    settings.failed = [&](std::size_t i, const varnel::JobError& error) {
        notes[i] = error.outOfMemory ? "out of memory" : "failed (" + error.what + ")";
        return 0;
    };
    std::vector<double> milliseconds(jobs.size());
    auto run = [&](std::size_t i) {
        if (varnel::Interrupted()) return kNotStarted;
        if (!plan[i].sameOutputAs.empty()) return kSameOutput;
        if (skips(i)) return kSkipped;
        const auto began = std::chrono::steady_clock::now();
        const int result = varnel::RunCliJob(options, jobs[i].first, jobs[i].second);
        if (result == varnel::ConvertOk) notes[i] = varnel::LastSourceDamage();
        milliseconds[i] = 1000 * SecondsSince(began);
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
            if (options.verbose) text += Details(jobs[i].first, jobs[i].second, milliseconds[i]);
        } else {
            ++tally.failed;
            text = notes[i].empty() ? varnel::ConvertResultText(result) : notes[i];
        }
        // -q keeps the lines of files that failed or came from damaged sources.
        const bool quietened = options.quiet && (result == kSkipped ||
                                                 (result == varnel::ConvertOk && notes[i].empty()));
        // The progress line is taken away for the file's line and drawn again below it.
        if (showProgress) std::fputs("\r\033[K", stderr);
        if (!text.empty() && !quietened) PrintLine(lines, plan[i], text);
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
