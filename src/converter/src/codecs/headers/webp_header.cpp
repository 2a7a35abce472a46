// WebP's header step: libwebp's WebPGetFeatures on the file's first bytes, more of them read only
// while it asks for more (chunks before the bitstream, such as a large ICC profile).
#include <webp/decode.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "codecs/headers/header_steps.h"

namespace varnel {

std::optional<PictureHeader> ReadWebpHeader(std::FILE* file, long long size) {
    if (size < 12 || std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::size_t want = 4096;
    for (;;) {
        if (static_cast<long long>(want) > size) want = static_cast<std::size_t>(size);
        const std::size_t had = bytes.size();
        bytes.resize(want);
        if (std::fread(bytes.data() + had, 1, want - had, file) != want - had) return std::nullopt;
        WebPBitstreamFeatures features;
        const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
        if (status == VP8_STATUS_OK) {
            if (features.width < 1 || features.height < 1) return std::nullopt;
            PictureHeader header;
            header.width = static_cast<std::uint32_t>(features.width);
            header.height = static_cast<std::uint32_t>(features.height);
            header.alpha = features.has_alpha != 0;
            return header;
        }
        // Each round at least doubles what is read, so the work is bounded by twice the file.
        if (status != VP8_STATUS_NOT_ENOUGH_DATA || static_cast<long long>(want) >= size) {
            return std::nullopt;
        }
        want *= 2;
    }
}

}  // namespace varnel
