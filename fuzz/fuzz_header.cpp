// libFuzzer target: one reader format's header step (reader_table.h) over arbitrary file content,
// held in memory. VARNEL_FUZZ_HEADER names the format ("jpeg", "png", ...); an empty
// name runs ReadAnyHeader, which tells the formats apart by their first bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "codecs/reader_table.h"

namespace {

varnel::HeaderStep NamedStep() {
    for (const varnel::ReaderEntry& entry : varnel::AllReaders()) {
        if (std::strcmp(entry.name, VARNEL_FUZZ_HEADER) == 0) return entry.header;
    }
    return &varnel::ReadAnyHeader;
}

}  // namespace

// dav1d 1.0.0 under libheif 1.15.1 keeps 40 bytes of a broken AV1 stream it was handed (a leak
// inside the codecs); the report would stop every run at the first such input.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdav1d.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const varnel::HeaderStep step = NamedStep();
    if (size == 0) return 0;  // fmemopen refuses an empty buffer
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    const std::optional<varnel::PictureHeader> header = step(file, static_cast<long long>(size));
    if (header && (header->width == 0 || header->height == 0)) __builtin_trap();
    std::fclose(file);
    return 0;
}
