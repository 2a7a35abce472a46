// Test double for OutputFiles: passes every step to the system's and records it, unless a hook
// intervenes. `before` runs first (it may change the disk, for example take a name or remove a
// folder just before the step); then `fault` may answer an errno, and the step fails with it. A
// failing write first writes the first half of its bytes, as a write that breaks off mid-way
// does, and fails when called for the rest. Hooks run one at a time under the double's lock,
// whichever thread the conversion runs on.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "converter/output_files.h"

namespace varnel {

class FaultyOutputFiles final : public OutputFiles {
  public:
    enum class Step { CreateNew, WriteAt, Sync, Close, Rename };
    struct Call {
        Step step;
        std::string path;  // the file's path; for WriteAt, Sync and Close the one it was created as
        std::string other;         // Rename: the name it takes
        std::uint64_t offset = 0;  // WriteAt
        std::size_t size = 0;      // WriteAt
    };

    std::function<void(const Call&)> before;
    std::function<int(const Call&)> fault;

    int CreateNew(const std::string& path, mode_t mode) override {
        if (const int error = Intervene({Step::CreateNew, path, {}, 0, 0}); error != 0)
            return Fail(error);
        const int fd = Real().CreateNew(path, mode);
        if (fd >= 0) {
            const std::lock_guard<std::mutex> lock(mutex_);
            paths_[fd] = path;
            brokenOff_.erase(fd);
        }
        return fd;
    }
    long WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) override {
        const Call call{Step::WriteAt, PathOf(fd), {}, offset, size};
        if (const int error = Intervene(call); error != 0) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (size / 2 > 0 && brokenOff_.insert(fd).second) {
                return Real().WriteAt(fd, data, size / 2, offset);
            }
            return Fail(error);
        }
        return Real().WriteAt(fd, data, size, offset);
    }
    int Sync(int fd) override {
        if (const int error = Intervene({Step::Sync, PathOf(fd), {}, 0, 0}); error != 0)
            return Fail(error);
        return Real().Sync(fd);
    }
    int Close(int fd) override {
        const std::string path = PathOf(fd);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            paths_.erase(fd);
        }
        const int error = Intervene({Step::Close, path, {}, 0, 0});
        const int closed = Real().Close(fd);  // the descriptor is released whatever the answer
        return error != 0 ? Fail(error) : closed;
    }
    int Rename(const std::string& from, const std::string& to) override {
        if (const int error = Intervene({Step::Rename, from, to, 0, 0}); error != 0)
            return Fail(error);
        return Real().Rename(from, to);
    }

    // Descriptors created and not yet closed.
    std::size_t OpenCount() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return paths_.size();
    }
    // Every step taken so far, in order.
    std::vector<Call> Calls() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

  private:
    static OutputFiles& Real() { return SystemOutputFiles(); }
    static int Fail(int error) {
        errno = error;
        return -1;
    }

    std::string PathOf(int fd) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = paths_.find(fd);
        return found == paths_.end() ? std::string() : found->second;
    }

    int Intervene(const Call& call) {
        const std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
        if (before) before(call);
        return fault ? fault(call) : 0;
    }

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::map<int, std::string> paths_;  // open descriptors, by the path they were created as
    std::set<int> brokenOff_;           // descriptors whose failing write has written its half
};

}  // namespace varnel
