// BackingStore: a zero-filled block of memory backed by a file in the system's temporary folder
// (TMPDIR, else /tmp). The file is named "QORVEMAP" + n + ".tmp" for the first n whose name is
// free, created exclusively so that concurrent callers never share one, given its whole size on
// its file system before it is used (so a full folder refuses the block instead of faulting when
// a page is touched), mapped shared read/write and unlinked at once, so that nothing stays behind
// even after a crash. On a file system that cannot reserve room the block is anonymous memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnel {

class BackingStore {
  public:
    BackingStore() = default;
    ~BackingStore() { Release(); }
    BackingStore(BackingStore&& other) noexcept;
    BackingStore& operator=(BackingStore&& other) noexcept;
    BackingStore(const BackingStore&) = delete;
    BackingStore& operator=(const BackingStore&) = delete;

    // Releases any block held, then maps a new zero-filled block of size bytes. Fails for a size
    // of 0, a missing temporary folder, or when the file cannot be created, given its room (a full
    // folder) or mapped; the store is then empty, and a failure for want of room or memory is
    // recorded as the thread's shortage (shortage.h).
    bool Allocate(std::size_t size);
    // Unmaps the block. Safe when empty.
    void Release();

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // length of the mapping: size_, or more for a reused block
};

// The free room for backing blocks in the temporary folder, as its file system reports it to an
// unprivileged writer. No limit (the largest value) when the folder is missing or its file system
// has no size of its own (ramfs), where blocks are anonymous memory.
std::uint64_t TemporaryFolderRoom();

// The system's temporary folder, where backing blocks live: TMPDIR, else /tmp (as named, whether
// or not it exists).
std::string TemporaryFolderPath();

// While one lives on a thread, large blocks released on that thread stay mapped (their files are
// already unlinked) and serve, cleared to zero, that thread's later allocations that fit, so that
// a batch pays the kernel's cost of fresh file pages once per worker instead of once per picture.
// A few blocks are kept; an allocation that none of them fits unmaps them all before it maps a new
// one, so a thread never holds more than its largest conversion did. The outermost scope unmaps
// whatever is kept. Scopes nest.
class ScopedBackingReuse {
  public:
    ScopedBackingReuse();
    ~ScopedBackingReuse();
    ScopedBackingReuse(const ScopedBackingReuse&) = delete;
    ScopedBackingReuse& operator=(const ScopedBackingReuse&) = delete;

    // Blocks the calling thread keeps for reuse now (for tests).
    static int KeptBlocks();
    // Unmaps the blocks the calling thread keeps, giving their room back to the temporary folder
    // (a worker that waits while another job runs alone).
    static void ReleaseKept();
};

}  // namespace varnel
