// Small helpers for the readers' own file handling.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace varnel {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Whether path names a regular file (a symbolic link is followed).
inline bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a regular file for binary reading; null when it cannot be opened or is anything else (a
// folder, a FIFO, a device), which is never opened: reading a FIFO waits for a writer that may
// never come, reading a device may never end.
inline UniqueFile OpenSource(const std::string& path) {
    if (!IsRegularFile(path)) return nullptr;
    UniqueFile file(std::fopen(path.c_str(), "rb"));
    struct stat st {};
    if (file && (::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))) file.reset();
    return file;
}

inline long long FileSize(std::FILE* file) {
    struct stat st {};
    if (::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

// Reads exactly size bytes at offset; false on a short read.
inline bool ReadAt(std::FILE* file, long long offset, void* data, std::size_t size) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(data, 1, size, file) == size;
}

inline std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace varnel
