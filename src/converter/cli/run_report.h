// What a run of varnel-convert tells when it ends: the summary line and the exit status, and the
// progress line it keeps up to date on a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace varnel {

// Exit statuses, from the best outcome to the worst.
inline constexpr int kExitAllDone = 0;      // every file converted (or skipped), all sources whole
inline constexpr int kExitNothingDone = 1;  // files failed and none was converted or skipped
inline constexpr int kExitUsage = 2;        // the command line was not understood
inline constexpr int kExitSomeFailed = 3;   // some files failed, others were converted or skipped
inline constexpr int kExitDamaged = 4;      // every file converted, some from damaged sources
// Every failure was a shortage of the run or the machine (a full disk or temporary folder, out of
// memory): trying again later may succeed (EX_TEMPFAIL of sysexits.h).
inline constexpr int kExitTryAgain = 75;
// Stopped by a signal: 128 + the signal, as a shell reports a process the signal ended.
inline constexpr int kExitInterrupted =
    130;  // Ctrl-C (SIGINT); SIGHUP 129, SIGPIPE 141, SIGTERM 143

struct CliTally {
    int converted = 0;  // damaged ones included
    int damaged = 0;    // converted from a source that decoded only in part
    int skipped = 0;    // output existed (--skip-existing)
    int failed = 0;
    int notStarted = 0;  // left when the run was interrupted
    int retryable = 0;   // failed for a shortage that a later try may not meet (failed counts them)
};

// `stopSignal`: the signal that stopped the run, 0 when none did.
int CliExitStatus(const CliTally& tally, int stopSignal);

// "3 converted (1 from a damaged source), 2 skipped, 1 failed, 0.4 seconds", with ", 5 not
// started (interrupted)" when some were left; a dry run counts what it would do and says that it
// wrote nothing.
std::string CliSummary(const CliTally& tally, double seconds, bool dryRun);

// "12 of 400 files, 35.2 pictures a second, 0:11 left" (the time once a file is done).
std::string CliProgress(std::size_t done, std::size_t total, double seconds);

}  // namespace varnel
