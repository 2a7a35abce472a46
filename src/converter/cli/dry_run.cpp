#include "converter/cli/dry_run.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "converter/picture_size.h"
#include "core/paths.h"

namespace varnel {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether a reader of the converter takes the source, judged by its header as far as a dry run
// looks: the formats whose size ReadPictureSize finds, and Photo CD image packs (signature "PCD_"
// at byte 2048, 1 MiB or more).
bool HeaderReadable(const std::string& path) {
    // A FIFO or a device is not opened: reading would wait for a writer.
    struct stat source {};
    if (::stat(path.c_str(), &source) != 0 || !S_ISREG(source.st_mode)) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    char head[4] = {};
    if (!file || std::fread(head, 1, sizeof head, file.get()) != sizeof head) return false;
    if (ReadPictureSize(path)) return true;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size >= (1 << 20) &&
           std::fseek(file.get(), 2048, SEEK_SET) == 0 &&
           std::fread(head, 1, sizeof head, file.get()) == sizeof head &&
           std::memcmp(head, "PCD_", 4) == 0;
}

// Why outputs cannot be written into `folder`, or empty when they can: it must be a folder that
// exists, that this process may write and that is not on a file system mounted read-only.
std::string FolderProblem(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return "the output folder " + folder + " does not exist";
    if (!S_ISDIR(st.st_mode)) return "the output folder " + folder + " is not a folder";
    struct statvfs fs {};
    if (::access(folder.c_str(), W_OK) != 0 ||
        (::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0)) {
        return "the output folder " + folder + " is not writable";
    }
    return {};
}

}  // namespace

void PrintCliLine(std::FILE* out, const CliJob& job, const std::string& text) {
    std::fprintf(out, "%s -> %s: %s\n", job.source.c_str(), job.target.c_str(), text.c_str());
    std::fflush(out);
}

CliTally DryRunCliJobs(const CliOptions& options, const std::vector<CliJob>& jobs, std::FILE* out) {
    CliTally tally;
    for (const CliJob& job : jobs) {
        std::string text;
        if (!job.overwrites.empty()) {
            text = "would fail, output is the source " + job.overwrites;
        } else if (!job.sameOutputAs.empty()) {
            text = "would fail, same output as " + job.sameOutputAs;
        } else if (job.source == "-") {
            text = "would convert, from standard input";  // not read: a dry run takes nothing
            ++tally.converted;
        } else if (!Exists(job.source)) {
            text = "would fail, no such source";
        } else if (!HeaderReadable(job.source)) {
            text = "would fail, the source's header is not readable";
        } else if (const std::string problem =
                       FolderProblem(options.outputFolder.empty() ? core::FolderOf(job.target)
                                                                  : options.outputFolder);
                   !problem.empty()) {
            text = "would fail, " + problem;
        } else if (options.skipExisting && Exists(job.target)) {
            text = "would skip, output exists";
            ++tally.skipped;
        } else {
            text = Exists(job.target) ? "would replace" : "would convert";
            ++tally.converted;
        }
        if (text.rfind("would fail", 0) == 0) ++tally.failed;
        PrintCliLine(out, job, text);
    }
    return tally;
}

}  // namespace varnel
