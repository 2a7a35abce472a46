// The file a file-reading fuzz target writes each input to, as its readers take a path; removed
// when the fuzzer exits.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

inline const std::string& InputPath() {
    struct InputFile {
        std::string path = "/dev/shm/varnel-fuzz-" + std::to_string(::getpid());
        ~InputFile() { ::unlink(path.c_str()); }
    };
    static const InputFile file;
    return file.path;
}

inline bool WriteInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

}  // namespace fuzz
