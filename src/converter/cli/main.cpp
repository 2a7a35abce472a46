// varnel-convert: runs one of the converter's four operations on one or more sources.
//   varnel-convert jpeg|png|bmp|tiff SOURCE TARGET [options]
//   varnel-convert jpeg|png|bmp|tiff -o DIR SOURCE... [options]
//   varnel-convert --help | -h | --version
// Prints the result of each file in words, in the order given, and exits with 1 when any file
// did not convert, 2 on a usage error (with the usage on standard error); --help and --version
// print to standard output and exit with 0. With -j N, N files are converted at once; the
// outputs, lines and exit code are those of converting them one after another.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "converter/batch_order.h"
#include "converter/cli/options.h"
#include "converter/converter.h"
#include "converter/freed_memory.h"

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
    const int workers = options.workers > 0 ? options.workers : varnel::DefaultWorkerCount();
    bool allConverted = true;
    varnel::RunBatchInOrder(
        varnel::BatchJobOrder(jobs), workers,
        [&](std::size_t i) { return varnel::RunCliJob(options, jobs[i].first, jobs[i].second); },
        [&](std::size_t i, int result) {
            std::printf("%s -> %s: %s\n", jobs[i].first.c_str(), jobs[i].second.c_str(),
                        varnel::ConvertResultText(result));
            std::fflush(stdout);
            allConverted = allConverted && result == varnel::ConvertOk;
        });
    return allConverted ? 0 : 1;
}
