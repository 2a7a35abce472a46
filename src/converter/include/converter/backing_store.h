// BackingStore: a zero-filled block of memory backed by a file in the system's temporary folder
// (TMPDIR, else /tmp). The file is named "QORVEMAP" + n + ".tmp" for the first n whose name is
// free, created exclusively so that concurrent callers never share one, mapped shared read/write
// and unlinked at once, so that nothing stays behind even after a crash.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // of 0, a missing temporary folder, or when the file cannot be created, sized or mapped; the
    // store is then empty.
    bool Allocate(std::size_t size);
    // Unmaps the block. Safe when empty.
    void Release();

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace varnel
