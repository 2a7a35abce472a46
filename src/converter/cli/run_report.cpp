/*
 * Turns the counts of a run into an exit status and the text shown to the user. The functions keep
 * no state, so the progress line can be rebuilt at any moment from the numbers passed in.
 */
#include "converter/cli/run_report.h"

#include <cmath>
#include <cstdio>

namespace varnel {
namespace {

// Every value goes through as a double, so the format may hold only floating-point conversions;
// values it does not use are ignored.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

int CliExitStatus(const CliTally& tally, int stopSignal) {
    if (stopSignal > 0) return 128 + stopSignal;
    // Tested before the mixed outcomes: 2 failed with 2 retryable gives 75 even if other files
    // were converted, while 2 failed with 1 retryable gives 3 or 1.
    if (tally.failed > 0 && tally.retryable == tally.failed) return kExitTryAgain;
    if (tally.failed > 0) {
        return tally.converted + tally.skipped > 0 ? kExitSomeFailed : kExitNothingDone;
    }
    return tally.damaged > 0 ? kExitDamaged : kExitAllDone;
}

std::string CliSummary(const CliTally& tally, double seconds, bool dryRun) {
    std::string text = dryRun ? "dry run, nothing written: " : "";
    text += std::to_string(tally.converted) + (dryRun ? " to convert" : " converted");
    if (tally.damaged > 0) {
        text += " (" + std::to_string(tally.damaged) + " from damaged source" +
                (tally.damaged == 1 ? ")" : "s)");
    }
    text += ", " + std::to_string(tally.skipped) + (dryRun ? " to skip, " : " skipped, ");
    text += std::to_string(tally.failed) + (dryRun ? " would fail" : " failed");
    if (tally.notStarted > 0) {
        text += ", " + std::to_string(tally.notStarted) + " not started (interrupted)";
    }
    return text + Format(", %.1f seconds", seconds);
}

std::string CliProgress(std::size_t done, std::size_t total, double seconds) {
    std::string text = std::to_string(done) + " of " + std::to_string(total) + " files";
    if (done == 0 || seconds <= 0) return text;
    const double rate = static_cast<double>(done) / seconds;
    // Rounded to whole seconds before the split, so 119.6 becomes 2:00 and not 1:60.
    const double left = std::round(static_cast<double>(total - done) / rate);
    return text + Format(", %.1f pictures a second, %.0f:%02.0f left", rate, std::floor(left / 60),
                         std::fmod(left, 60));
}

}  // namespace varnel
