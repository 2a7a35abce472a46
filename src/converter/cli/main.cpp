// varnel-convert: runs one of the converter's four operations on one or more sources.
//   varnel-convert jpeg|png|bmp|tiff SOURCE TARGET [options]
//   varnel-convert jpeg|png|bmp|tiff -o DIR SOURCE... [options]
//   varnel-convert --help | -h | --version
// Prints the result of each file in words and exits with 1 when any file did not convert, 2 on a
// usage error (with the usage on standard error); --help and --version print to standard output
// and exit with 0.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "converter/cli/options.h"
#include "converter/converter.h"

int main(int argc, char** argv) {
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
    bool allConverted = true;
    for (const auto& [source, target] : varnel::CliJobs(options)) {
        const int result = varnel::RunCliJob(options, source, target);
        std::printf("%s -> %s: %s\n", source.c_str(), target.c_str(),
                    varnel::ConvertResultText(result));
        allConverted = allConverted && result == varnel::ConvertOk;
    }
    return allConverted ? 0 : 1;
}
