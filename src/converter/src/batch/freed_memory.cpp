#include "converter/freed_memory.h"

#include <malloc.h>

#include <mutex>

namespace varnel {
namespace {

// The largest block the C library will serve from its heaps instead of a mapping of its own (the
// most it accepts on a 64-bit system), and how much free space may stay at a heap's top: the
// values the library's own adjustment reaches once it has seen a 32 MiB block freed, set from the
// start. A worker thread's heap keeps up to kKeptTop after its thread ends, as it would then.
constexpr int kHeapBlockLimit = 32 * 1024 * 1024;
constexpr int kKeptTop = 2 * kHeapBlockLimit;

// The limit while a MapLargeBlocks lives.
constexpr int kMappedBlockLimit = 4 * 1024 * 1024;

// Whether the limits above are set, and how many MapLargeBlocks live; guarded by Lock().
bool keeping = false;
int mapping = 0;

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void KeepFreedMemoryForReuse() {
    // Both are set together: either one alone turns off the library's own adjustment of the
    // other and leaves it at its small default, which is worse than setting neither.
    const std::lock_guard<std::mutex> hold(Lock());
    ::mallopt(M_MMAP_THRESHOLD, mapping > 0 ? kMappedBlockLimit : kHeapBlockLimit);
    ::mallopt(M_TRIM_THRESHOLD, kKeptTop);
    keeping = true;
}

MapLargeBlocks::MapLargeBlocks() {
    const std::lock_guard<std::mutex> hold(Lock());
    if (!keeping) return;
    lowered_ = true;
    if (mapping++ == 0) ::mallopt(M_MMAP_THRESHOLD, kMappedBlockLimit);
}

MapLargeBlocks::~MapLargeBlocks() {
    if (!lowered_) return;
    const std::lock_guard<std::mutex> hold(Lock());
    if (--mapping == 0) ::mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
}

void ReturnFreedMemory() {
    ::malloc_trim(0);
}

}  // namespace varnel
