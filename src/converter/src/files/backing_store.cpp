#include "converter/backing_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "batch/memory_note.h"
#include "converter/shortage.h"

namespace varnel {
namespace {

// Backing files are named "QORVEMAP" + a number from 0 to kLastNumber + ".tmp". The range is the
// one the converter's backing files have always had: programs running at the same time share the
// temporary folder and each takes a free name exclusively (choosing and creating it is one step),
// so all of them search the same names. It stays below 2^31, so a number fits a 32-bit signed
// integer wherever one is read back; each number is one live file, so the range is never used up in
// practice, and when it is, making a backing file fails as a full disk does.
constexpr long kLastNumber = 2047483647;

// The temporary folder ending in "/", or empty when it is not a folder.
std::string TemporaryFolder() {
    std::string folder = TemporaryFolderPath();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    if (folder.back() != '/') folder += '/';
    return folder;
}

// Where this process's next search for a free name starts: after the number it took last. Names
// that other programs left behind are then passed over once, not before every picture.
std::atomic<long> nextNumber{0};

// Creates the first free "QORVEMAP<n>.tmp" exclusively, searching from nextNumber on and around;
// returns its descriptor or -1.
int CreateBackingFile(const std::string& folder, std::string& path) {
    const long start = nextNumber.load(std::memory_order_relaxed);
    for (long k = 0; k <= kLastNumber; ++k) {
        const long n = (start + k) % (kLastNumber + 1);
        path = folder + "QORVEMAP" + std::to_string(n) + ".tmp";
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            nextNumber.store(n == kLastNumber ? 0 : n + 1, std::memory_order_relaxed);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Held while a block's room is reserved. A reservation that fails gives back what it took, so
// blocks reserved at the same time in a folder with room for some of them could all fail; one at a
// time, those that fit get their room.
std::mutex reserving;

// Gives the file its size with every byte of it reserved on its file system, so that no page of
// the mapping can lack room when it is first touched (a sparse file on a full file system ends the
// process with SIGBUS there). Returns 0, or the error: ENOSPC when there is no room, EOPNOTSUPP
// when the file system cannot reserve room at all.
int ReserveFile(int fd, std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<off_t>::max())) return EFBIG;
    const std::lock_guard<std::mutex> hold(reserving);
    while (::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Records the shortage a failed step met, by its error: no room in the folder, or no memory.
void RecordFailure(int error) {
    if (error == ENOSPC || error == EDQUOT) RecordShortage(Shortage::TemporarySpace);
    if (error == ENOMEM) RecordShortage(Shortage::Memory);
}

// Maps the block: the reserved file, or anonymous memory when its file system cannot reserve
// (the same zero-filled memory, charged to the process instead of the folder). MAP_FAILED when
// there is no room, with the shortage recorded.
void* MapBlock(int fd, std::size_t size) {
    const int reserved = ReserveFile(fd, size);
    void* view = MAP_FAILED;
    if (reserved == 0) {
        view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    } else if (reserved == EOPNOTSUPP) {
        view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
        RecordFailure(reserved);
        return MAP_FAILED;
    }
    if (view == MAP_FAILED) RecordFailure(errno);
    return view;
}

// Fresh blocks up to this size have their pages made at once, in one call, rather than one page
// fault at a time as the decoder first writes them (about a quarter less CPU time for the same
// pages). Larger blocks, which a hostile header can ask for without ever filling them, stay
// lazy: their room is reserved, their pages come as they are touched.
constexpr std::size_t kPopulateLimit = std::size_t{64} << 20;

// Blocks below this size are neither kept nor reused: their pages cost little, and a small request
// must not take a picture-sized block away from the next picture.
constexpr std::size_t kReuseMinimum = std::size_t{1} << 20;
constexpr std::size_t kKeptBlocks = 4;

struct KeptBlock {
    std::uint8_t* data;
    std::size_t mapped;
};

// The calling thread's ScopedBackingReuse depth and the blocks it keeps.
struct ReusePool {
    int depth = 0;
    std::vector<KeptBlock> kept;

    void UnmapAll() {
        for (const KeptBlock& block : kept) ::munmap(block.data, block.mapped);
        kept.clear();
    }
    ~ReusePool() { UnmapAll(); }
};

thread_local ReusePool pool;

// The smallest kept block of at least size bytes, taken out of the pool and cleared; when none
// fits, the kept blocks are unmapped and an empty block returned.
KeptBlock TakeKept(std::size_t size) {
    if (pool.depth == 0 || size < kReuseMinimum || pool.kept.empty()) return {nullptr, 0};
    auto best = pool.kept.end();
    for (auto it = pool.kept.begin(); it != pool.kept.end(); ++it) {
        if (it->mapped >= size && (best == pool.kept.end() || it->mapped < best->mapped)) best = it;
    }
    if (best == pool.kept.end()) {
        pool.UnmapAll();
        return {nullptr, 0};
    }
    const KeptBlock block = *best;
    pool.kept.erase(best);
    std::memset(block.data, 0, size);
    return block;
}

}  // namespace

std::string TemporaryFolderPath() {
    const char* dir = std::getenv("TMPDIR");
    return (dir != nullptr && *dir != '\0') ? dir : "/tmp";
}

std::uint64_t TemporaryFolderRoom() {
    const std::string folder = TemporaryFolder();
    struct statvfs fs {};
    if (folder.empty() || ::statvfs(folder.c_str(), &fs) != 0 || fs.f_blocks == 0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

BackingStore::BackingStore(BackingStore&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

BackingStore& BackingStore::operator=(BackingStore&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

bool BackingStore::Allocate(std::size_t size) {
    Release();
    if (size == 0) return false;
    if (const KeptBlock block = TakeKept(size); block.data != nullptr) {
        data_ = block.data;
        size_ = size;
        mapped_ = block.mapped;
        return true;
    }
    const std::string folder = TemporaryFolder();
    if (folder.empty()) return false;
    std::string path;
    const int fd = CreateBackingFile(folder, path);
    if (fd < 0) {
        RecordFailure(errno);
        return false;
    }
    void* view = MapBlock(fd, size);
    const int mapError = errno;
    ::unlink(path.c_str());
    ::close(fd);
    if (view == MAP_FAILED) {
        if (mapError == ENOMEM) NoteMemoryShortage();
        return false;
    }
#ifdef MADV_POPULATE_WRITE
    // Best effort: on a kernel without it (before 5.14) or on failure the pages come lazily.
    if (size <= kPopulateLimit) ::madvise(view, size, MADV_POPULATE_WRITE);
#endif
    data_ = static_cast<std::uint8_t*>(view);
    size_ = size;
    mapped_ = size;
    return true;
}

void BackingStore::Release() {
    if (data_ != nullptr) {
        if (pool.depth > 0 && mapped_ >= kReuseMinimum && pool.kept.size() < kKeptBlocks) {
            pool.kept.push_back({data_, mapped_});
        } else {
            ::munmap(data_, mapped_);
        }
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

ScopedBackingReuse::ScopedBackingReuse() {
    pool.kept.reserve(kKeptBlocks);  // Release never allocates
    ++pool.depth;
}

ScopedBackingReuse::~ScopedBackingReuse() {
    if (--pool.depth == 0) pool.UnmapAll();
}

int ScopedBackingReuse::KeptBlocks() {
    return static_cast<int>(pool.kept.size());
}

void ScopedBackingReuse::ReleaseKept() {
    pool.UnmapAll();
}

}  // namespace varnel
