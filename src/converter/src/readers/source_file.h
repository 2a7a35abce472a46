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

// Opens a source for binary reading; null when it cannot be opened.
inline UniqueFile OpenSource(const std::string& path) {
    return UniqueFile(std::fopen(path.c_str(), "rb"));
}

// Size of an open regular file in bytes; -1 for anything else (a folder, a pipe).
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
