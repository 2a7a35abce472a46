#include "converter/backing_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace varnel {
namespace {

constexpr long kLastNumber = 2047483647;

std::string TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    if (folder.back() != '/') folder += '/';
    return folder;
}

// Creates the first free "QORVEMAP<n>.tmp" exclusively; returns its descriptor or -1.
int CreateBackingFile(const std::string& folder, std::string& path) {
    for (long n = 0; n <= kLastNumber; ++n) {
        path = folder + "QORVEMAP" + std::to_string(n) + ".tmp";
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives the file its size. A sparse file serves when the folder's file system has room for it
// twice over (other pictures and writers share that room), and costs nothing up front; otherwise
// the blocks are reserved, so that a full disk is a failed allocation here rather than a fault when
// a page is first touched.
bool SizeFile(int fd, std::size_t size) {
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) == 0 && fs.f_frsize > 0 && fs.f_bavail / 2 >= size / fs.f_frsize + 1) {
        return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    }
    return ::posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0;
}

}  // namespace

BackingStore::BackingStore(BackingStore&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

BackingStore& BackingStore::operator=(BackingStore&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool BackingStore::Allocate(std::size_t size) {
    Release();
    if (size == 0) return false;
    const std::string folder = TemporaryFolder();
    if (folder.empty()) return false;
    std::string path;
    const int fd = CreateBackingFile(folder, path);
    if (fd < 0) return false;
    void* view = MAP_FAILED;
    if (SizeFile(fd, size)) {
        view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    ::unlink(path.c_str());
    ::close(fd);
    if (view == MAP_FAILED) return false;
    data_ = static_cast<std::uint8_t*>(view);
    size_ = size;
    return true;
}

void BackingStore::Release() {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace varnel
