// The header steps of the formats our own code reads: BMP, PCX and Photo CD. Each reads a fixed
// number of bytes at most and parses them with the readers' own header code.
#include <array>
#include <cstring>

#include "codecs/headers/header_steps.h"
#include "codecs/readers/bmp_format.h"
#include "codecs/readers/pcx_reader.h"

namespace varnel {
namespace {

// Photo CD image packs: at least 1 MiB, "PCD_" at byte 2048, Base picture 768 x 512.
constexpr long long kPhotoCdMinimumSize = 1 << 20;
constexpr long kPhotoCdSignatureOffset = 2048;

}  // namespace

std::optional<PictureHeader> ReadBmpHeader(std::FILE* file, long long size) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    std::array<std::uint8_t, kBmpMaxHeadBytes> head{};
    const std::size_t got = std::fread(head.data(), 1, head.size(), file);
    BmpFormat format;
    if (!ParseBmpFormat(head.data(), got, size, format)) return std::nullopt;
    PictureHeader header;
    header.width = static_cast<std::uint32_t>(format.width);
    header.height = static_cast<std::uint32_t>(format.height);
    header.bitsPerSample = format.bitCount <= 8 ? format.bitCount : 8;
    header.alpha = format.alpha;
    return header;
}

std::optional<PictureHeader> ReadPcxHeader(std::FILE* file, long long) {
    std::array<std::uint8_t, kPcxHeaderBytes> head{};
    PcxLayout layout;
    if (std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fread(head.data(), 1, head.size(), file) != head.size() ||
        !ParsePcxHeader(head.data(), layout)) {
        return std::nullopt;
    }
    PictureHeader header;
    header.width = static_cast<std::uint32_t>(layout.width);
    header.height = static_cast<std::uint32_t>(layout.height);
    return header;
}

std::optional<PictureHeader> ReadPhotoCdHeader(std::FILE* file, long long size) {
    char signature[4] = {};
    if (size < kPhotoCdMinimumSize || std::fseek(file, kPhotoCdSignatureOffset, SEEK_SET) != 0 ||
        std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        std::memcmp(signature, "PCD_", 4) != 0) {
        return std::nullopt;
    }
    PictureHeader header;
    header.width = 768;
    header.height = 512;
    return header;
}

}  // namespace varnel
