// varnel-convert: runs one of the converter's four operations on one or more sources.
//   varnel-convert jpeg|png|bmp|tiff SOURCE TARGET [options]
//   varnel-convert jpeg|png|bmp|tiff -o DIR SOURCE... [options]
//   varnel-convert --help | -h | --version
// Prints the result of each file in words, in the order given, and exits with 1 when any file
// did not convert, 2 on a usage error (with the usage on standard error); --help and --version
// print to standard output and exit with 0. With -j N, N files are converted at once; the
// outputs, lines and exit code are those of converting them one after another; fewer run at once
// when the system cannot start that many threads, or while the pictures in flight would take more
// memory than the system has available.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "converter/batch_order.h"
#include "converter/cli/options.h"
#include "converter/converter.h"
#include "converter/freed_memory.h"
#include "converter/picture_size.h"

int main(int argc, char** argv) {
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
        return 2;
    }
    const auto jobs = varnel::CliJobs(options);
    varnel::BatchSettings settings;
    settings.workers = options.workers > 0 ? options.workers : varnel::DefaultWorkerCount();
    // A decoded picture and its converted copy, at up to 4 bytes a pixel each.
    settings.estimate = [&](std::size_t i) {
        return varnel::PictureWorkingBytes(jobs[i].first, 2);
    };
    // Why a job that threw did not convert, written by its worker before it is reported.
    std::vector<std::string> errors(jobs.size());
    settings.failed = [&](std::size_t i, const varnel::JobError& error) {
        errors[i] = error.outOfMemory ? "out of memory" : "failed (" + error.what + ")";
        return 0;
    };
    bool allConverted = true;
    varnel::RunBatchInOrder(
        varnel::BatchJobOrder(jobs), settings,
        [&](std::size_t i) { return varnel::RunCliJob(options, jobs[i].first, jobs[i].second); },
        [&](std::size_t i, int result) {
            const std::string text =
                errors[i].empty() ? varnel::ConvertResultText(result) : errors[i];
            std::printf("%s -> %s: %s\n", jobs[i].first.c_str(), jobs[i].second.c_str(),
                        text.c_str());
            std::fflush(stdout);
            allConverted = allConverted && result == varnel::ConvertOk;
        });
    return allConverted ? 0 : 1;
}
