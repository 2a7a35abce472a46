/*
 * Routes the disk steps of writing output files through one replaceable object, by default thin
 * wrappers over the system calls. The current object sits in an atomic pointer; a scoped
 * replacement swaps itself in and puts its predecessor back, so nested replacements must end in
 * reverse order.
 */
#include "converter/output_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace varnel {
namespace {

class SystemFiles final : public OutputFiles {
  public:
    // O_EXCL makes a taken name fail with EEXIST, which TargetFile::Create answers by trying the
    // next tag.
    int CreateNew(const std::string& path, mode_t mode) override {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    }
    long WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) override {
        return ::pwrite(fd, data, size, static_cast<off_t>(offset));
    }
    int Sync(int fd) override { return ::fdatasync(fd); }
    int Close(int fd) override { return ::close(fd); }
    int Rename(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str());
    }
};

SystemFiles systemFiles;
// Read by every conversion thread, written only by ScopedOutputFiles.
std::atomic<OutputFiles*> installed{&systemFiles};

}  // namespace

OutputFiles& SystemOutputFiles() {
    return systemFiles;
}

OutputFiles& InstalledOutputFiles() {
    return *installed.load(std::memory_order_acquire);
}

ScopedOutputFiles::ScopedOutputFiles(OutputFiles& replacement)
    : previous_(installed.exchange(&replacement, std::memory_order_acq_rel)) {}

ScopedOutputFiles::~ScopedOutputFiles() {
    installed.store(previous_, std::memory_order_release);
}

}  // namespace varnel
