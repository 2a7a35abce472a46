// libFuzzer target: one reader format's header step (headers/header_steps.h) over arbitrary file
// content, held in memory. VARNEL_FUZZ_HEADER names the format ("jpeg", "png", ...); an empty
// name runs ReadAnyHeader, which tells the formats apart by their first bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "headers/header_steps.h"

namespace {

struct Step {
    const char* name;
    varnel::HeaderStep step;
};

constexpr Step kSteps[] = {
    {"jpeg", &varnel::ReadJpegHeader},       {"png", &varnel::ReadPngHeader},
    {"tiff", &varnel::ReadTiffHeader},       {"gif", &varnel::ReadGifHeader},
    {"webp", &varnel::ReadWebpHeader},       {"heif", &varnel::ReadHeifHeader},
    {"bmp", &varnel::ReadBmpHeader},         {"pcx", &varnel::ReadPcxHeader},
    {"photocd", &varnel::ReadPhotoCdHeader},
};

varnel::HeaderStep NamedStep() {
    for (const Step& s : kSteps) {
        if (std::strcmp(s.name, VARNEL_FUZZ_HEADER) == 0) return s.step;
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
