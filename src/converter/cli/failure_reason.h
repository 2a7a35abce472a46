// Why a file of varnel-convert's run failed, in words for its line and as a stable code for
// --json, and whether trying again later can mend it. The converter tells only whether reading or
// writing failed; the cause is found by looking at the source, the output folder and the
// temporary folder afterwards, from errno where the system gives one.
#pragma once

#include <string>
#include <vector>

namespace varnel {

struct FailureReason {
    std::string code;        // "no-such-file", "not-a-picture", "output-full", ...
    std::string text;        // "no such file", "the output folder out is full", ...
    bool retryable = false;  // a shortage of the run or the machine, not a property of the file
};

// Every code with the words it reads as, for --help and the manual.
struct ReasonCode {
    const char* code;
    const char* meaning;
    bool retryable;
};
const std::vector<ReasonCode>& ReasonCodes();

// The cause of a failed conversion of source into target: `result` the converter's code
// (converter.h), `note` what the run already knows (a job that ran out of memory, a resource
// it could not get; empty when nothing).
FailureReason ExplainFailure(const std::string& source, const std::string& target, int result,
                             const std::string& note);

// The reason a source is refused before it is converted, or an empty code when it may be tried:
// it does not exist, cannot be opened, is a folder or is not a regular file (a FIFO or a device,
// never opened).
FailureReason CheckSource(const std::string& source);

}  // namespace varnel
