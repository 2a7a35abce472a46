/*
 * Finds the cause of a failed conversion by examining the source and the folders involved, and
 * returns it as a code, a text and a retry flag. ExplainFailure goes from the surest evidence to
 * the vaguest: the run's own note, lack of memory, the state of the source, then the folders, and
 * only after those the picture itself. The helpers return an empty code when they find nothing,
 * which lets the checks follow one another. The answer reflects the moment of asking, so a
 * shortage that has passed since the failure is not seen.
 */
#include "converter/cli/failure_reason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "converter/backing_store.h"
#include "converter/converter.h"
#include "converter/picture_size.h"
#include "core/paths.h"

namespace varnel {
namespace {

FailureReason Reason(const char* code, std::string text, bool retryable) {
    return {code, std::move(text), retryable};
}

// Room left for an unprivileged writer, in bytes; -1 when the file system cannot tell.
long long FreeBytes(const std::string& folder) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return -1;
    // f_bavail leaves out the blocks reserved for the superuser and counts in units of f_frsize:
    // 1000 blocks of 4096 bytes are 4,096,000 bytes.
    return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}

// A file system that cannot be queried does not count as read-only.
bool ReadOnly(const std::string& folder) {
    struct statvfs fs {};
    return ::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

// What is wrong with a folder that files are written into, as "missing", "full" or "not
// writable" with its code's prefix ("output", "temp"); empty code when nothing is seen. `needs`:
// the bytes a job would put there (0 when unknown: a folder with no room at all is full).
FailureReason FolderShortage(const std::string& kind, const std::string& words,
                             const std::string& folder, unsigned long long needs) {
    // stat follows links, so a link to a folder is accepted. Existence comes first because the
    // later tests mean nothing without a folder.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // Only a missing temporary folder is worth a retry; a missing output folder is not.
        return Reason(kind == "output" ? "output-missing" : "temp-missing",
                      words + " " + folder + " is missing", kind == "temp");
    }
    if (::access(folder.c_str(), W_OK) != 0 || ReadOnly(folder)) {
        return Reason(kind == "output" ? "output-not-writable" : "temp-not-writable",
                      words + " " + folder + " is not writable", false);
    }
    const long long free = FreeBytes(folder);
    // The margin of 65536 bytes applies even when needs is 0: 65,536 bytes free is full, 65,537 is
    // not. With needs of 1,000,000 the limit is 1,065,536. An unknown amount (-1) is not reported
    // as full.
    if (free >= 0 && static_cast<unsigned long long>(free) <= needs + 65536) {
        return Reason(kind == "output" ? "output-full" : "temp-full",
                      words + " " + folder + " is full", true);
    }
    return {};
}

}  // namespace

const std::vector<ReasonCode>& ReasonCodes() {
    // Built on the first call and kept until the program ends, so the reference stays valid. The
    // retry flags are repeated by hand in the Reason calls below, so a change must be made in both
    // places. Some codes, such as "same-output", are not given by ExplainFailure.
    static const std::vector<ReasonCode> codes = {
        {"no-such-file", "no such file", false},
        {"permission-denied", "permission denied", false},
        {"is-a-directory", "is a directory", false},
        {"not-a-regular-file", "not a regular file (a FIFO, a device: never opened)", false},
        {"not-a-picture", "not a picture (no reader recognises it)", false},
        {"damaged", "damaged (the reader's words say how)", false},
        {"over-pixel-limit", "over the pixel limit", false},
        {"same-output", "same output as an earlier source of the run", false},
        {"output-is-a-source", "the output would replace another source of the run", false},
        {"temp-missing", "the temporary folder (TMPDIR) is missing", true},
        {"temp-full", "the temporary folder is full", true},
        {"temp-not-writable", "the temporary folder is not writable", false},
        {"output-missing", "the output folder is missing", false},
        {"output-full", "the output folder is full", true},
        {"output-not-writable", "the output folder is not writable", false},
        {"out-of-memory", "out of memory", true},
        {"memory-too-small", "out of memory: more than all the memory the run may have", false},
        {"no-thread", "no thread could be started", true},
        {"not-written", "the output could not be written", false},
    };
    return codes;
}

FailureReason CheckSource(const std::string& source) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        // ENOTDIR means that a part of the path is a file, as in a.png/b.png; a link whose target
        // is gone gives ENOENT.
        if (errno == ENOENT || errno == ENOTDIR)
            return Reason("no-such-file", "no such file", false);
        // Here a folder on the way to the file denies access; the file's own read permission is
        // tested by the open below.
        if (errno == EACCES) return Reason("permission-denied", "permission denied", false);
        return Reason("not-a-picture", std::string("cannot be read: ") + std::strerror(errno),
                      false);
    }
    if (S_ISDIR(st.st_mode)) return Reason("is-a-directory", "is a directory", false);
    // Must come before the open, which would block on a FIFO until a writer appears.
    if (!S_ISREG(st.st_mode)) {
        return Reason("not-a-regular-file", "not a regular file", false);
    }
    // stat succeeds without read permission, so only opening shows whether the file can be read.
    // Nothing is read from it, and the descriptor is closed at once.
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == EACCES
                   ? Reason("permission-denied", "permission denied", false)
                   : Reason("not-a-picture", std::string("cannot be read: ") + std::strerror(errno),
                            false);
    }
    ::close(fd);
    return {};
}

FailureReason ExplainFailure(const std::string& source, const std::string& target, int result,
                             const std::string& note) {
    // Shortages the run met (converter/shortage.h), said in their own words.
    if (note == "out of memory") return Reason("out-of-memory", note, true);
    // Notes are matched by their exact wording, so a note that says anything more falls through to
    // the checks below.
    if (note == "cannot start a thread") return Reason("no-thread", note, true);
    if (note == "temporary folder full") {
        return Reason("temp-full", "the temporary folder " + TemporaryFolderPath() + " is full",
                      true);
    }
    // Decided before the source is examined, since a lack of memory says nothing about the file.
    if (result == ConvertOutOfMemory) return Reason("out-of-memory", "out of memory", true);
    // The result code does not tell a missing source from a forbidden one or a folder, so the
    // source's own state is asked before the code is interpreted.
    if (FailureReason refused = CheckSource(source); !refused.code.empty()) return refused;
    // Reached when the converter found no source but one is there by now; the failure is still
    // reported as it happened.
    if (result == ConvertNoSource) return Reason("no-such-file", "no such file", false);
    // Computed after CheckSource, so this is not reached for a FIFO or a device. Both temporary
    // folder checks below use it as the room the job needs.
    const std::uint64_t working = PictureWorkingBytes(source, 1);
    if (result == ConvertUnreadable) {
        // Pixels live in backing files in the temporary folder: a shortage there reads as a
        // source that could not be decoded.
        if (FailureReason shortage =
                FolderShortage("temp", "the temporary folder", TemporaryFolderPath(), working);
            !shortage.code.empty()) {
            return shortage;
        }
        const std::optional<PictureSize> size = ReadPictureSize(source);
        if (!size) return Reason("not-a-picture", "not a picture", false);
        // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than a 32-bit int
        // holds. A picture of exactly kMaxPixels is not over the limit.
        if (static_cast<long long>(size->width) * size->height > kMaxPixels) {
            return Reason("over-pixel-limit",
                          "over the pixel limit (" + std::to_string(size->width) + " x " +
                              std::to_string(size->height) + ")",
                          false);
        }
        // What remains has a readable size within the limit, so the trouble lies in the rest of
        // its data.
        return Reason("damaged", note.empty() ? "damaged" : "damaged: " + note, false);
    }
    if (result == ConvertWriteFailed) {
        // The output's size is not known here, so 0 is passed and only a nearly full folder is
        // reported. When both folders are short, the output folder is the one named.
        if (FailureReason shortage =
                FolderShortage("output", "the output folder", core::FolderOf(target), 0);
            !shortage.code.empty()) {
            return shortage;
        }
        if (FailureReason shortage =
                FolderShortage("temp", "the temporary folder", TemporaryFolderPath(), working);
            !shortage.code.empty()) {
            return shortage;
        }
        struct stat st {};
        // lstat does not follow links, so a link at the target is reported even if it leads to a
        // regular file. A target that does not exist goes on to the general answer.
        if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return Reason("not-written", "the output is not a regular file", false);
        }
        return Reason("not-written", note.empty() ? "target not written" : note, false);
    }
    // Any other result code ends here, with the run's note preferred to the converter's general
    // text.
    return Reason("not-written", note.empty() ? ConvertResultText(result) : note, false);
}

}  // namespace varnel
