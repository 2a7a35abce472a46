/*
 * Lets a conversion that works on file paths read standard input and write standard output.
 * Prepare replaces each "-" by a path to temporary storage, the conversion then runs on those
 * paths, and Deliver copies the result out. The object owns the storage and must live until both
 * are finished.
 */
#include "converter/cli/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "converter/backing_store.h"

namespace varnel {
namespace {

std::string TemporaryFolder() {
    std::string folder = TemporaryFolderPath();
    if (folder.back() != '/') folder += '/';
    return folder;
}

// write may take fewer bytes than offered, so the rest is offered again until nothing is left; a
// call interrupted by a signal is simply repeated.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// Copies everything from one descriptor to another; false when a read or a write fails.
bool Copy(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

// A file in the temporary folder that no name leads to, or -1.
int UnnamedFile(const std::string& folder) {
    // Not every file system supports O_TMPFILE. The fallback creates a named file and unlinks it
    // at once; the data then lives as long as the descriptor is open, so nothing stays behind even
    // if the process is killed.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string path = folder + "varnel-convert-input-XXXXXX";
    const int named = ::mkostemp(path.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(path.c_str());
    return named;
}

}  // namespace

StandardStreams::~StandardStreams() {
    if (input_ >= 0) ::close(input_);
    // The file goes before its folder, since rmdir removes only empty folders.
    if (!output_.empty()) ::unlink(output_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
}

bool StandardStreams::Prepare(std::string& source, std::string& target, std::string& error) {
    const std::string temporary = TemporaryFolder();
    if (source == "-") {
        input_ = UnnamedFile(temporary);
        if (input_ < 0 || !Copy(STDIN_FILENO, input_)) {
            error = "standard input could not be copied into the temporary folder " + temporary;
            return false;
        }
        // Opening this path on Linux gives a new file position at the start, although the copy
        // left input_ at its end. It holds only while input_ stays open.
        source = "/proc/self/fd/" + std::to_string(input_);
    }
    if (target == "-") {
        std::string folder = temporary + "varnel-convert-output-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) {
            error = "no folder for the output could be made in the temporary folder " + temporary;
            return false;
        }
        folder_ = folder;
        output_ = folder_ + "/output";
        target = output_;
    }
    return true;
}

bool StandardStreams::Deliver() {
    // Without a "-" target there is nothing to copy, which counts as success.
    if (output_.empty()) return true;
    const int fd = ::open(output_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool copied = Copy(fd, STDOUT_FILENO);
    // close may change errno, so the copy's value is kept for the caller.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return copied;
}

}  // namespace varnel
