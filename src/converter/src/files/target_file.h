// TargetFile: the file layer every writer writes through. Bytes go into a new temporary file in
// the target's folder (gathered into large writes); Commit renames it over the target, first
// flushing it to disk when that rename replaces an existing file. Every step on disk goes through
// the OutputFiles installed when the file is created. Until then the target (if any) is untouched,
// and a TargetFile destroyed without a successful Commit removes its temporary file, so a failed
// write never leaves a partial or damaged target behind. A replaced target's permissions pass to
// the new file, except set-user-ID and set-group-ID, which it never keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

class OutputFiles;

class TargetFile {
  public:
    TargetFile() = default;
    ~TargetFile() { Discard(); }
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // Refuses an empty path, an existing target that is not a regular file, that is read-only
    // (its mode grants write permission to nobody; refused whoever runs the program) or that the
    // caller may not write; otherwise creates the temporary file. Returns false on any failure.
    bool Create(const std::string& target);

    // Writes at the current position. A failure sticks: every later Write and Commit fails.
    bool Write(const void* data, std::size_t size);
    // For libraries that move around in their output (libtiff).
    bool Seek(std::uint64_t offset);
    std::uint64_t position() const { return position_; }
    // The temporary file's size: the end of the furthest write (nothing else writes to it).
    std::uint64_t Size();

    // Renames the temporary file over the target. When the target exists (it did at Create or
    // does now), the data is flushed to disk first, so that a crash cannot leave a damaged file
    // where a good one was; a new file replaces nothing and is not synced. On failure the
    // temporary file is removed and the target left as it was.
    bool Commit();
    // Closes and removes the temporary file, if any. Safe at any time.
    void Discard();

    bool failed() const { return failed_; }
    // Whether the last successful Commit flushed the data to disk (for tests).
    bool synced() const { return synced_; }

  private:
    // Writes the gathered bytes; false (and failed) when that fails.
    bool Flush();
    bool WriteThrough(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset);

    OutputFiles* files_ = nullptr;  // the file system steps, chosen at Create
    int fd_ = -1;
    bool failed_ = false;
    bool replaces_ = false;
    bool synced_ = false;
    std::uint64_t position_ = 0;
    std::uint64_t end_ = 0;
    std::vector<std::uint8_t> pending_;  // bytes not yet written, from pendingStart_ on
    std::uint64_t pendingStart_ = 0;
    std::string target_;
    std::string temporary_;
};

// Test seam, inert unless a test creates one: while it lives, target writes made by the calling
// thread fail as on a full disk once bytesAllowed bytes have been written through TargetFile.
class ScopedWriteFailure {
  public:
    explicit ScopedWriteFailure(long long bytesAllowed);
    ~ScopedWriteFailure();
    ScopedWriteFailure(const ScopedWriteFailure&) = delete;
    ScopedWriteFailure& operator=(const ScopedWriteFailure&) = delete;

  private:
    long long saved_;
};

}  // namespace varnel
