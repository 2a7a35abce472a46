/*
 * Recognises HEIF and AVIF files by the brands of a leading ftyp box. The major brand at byte 8 is
 * tried first, then the compatible brands from byte 16 on, and one known brand is enough.
 */
#include "codecs/readers/heif_signature.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace varnel {
namespace {

bool IsHeifBrand(const std::uint8_t* brand) {
    static constexpr std::array<const char*, 12> kBrands{"heic", "heix", "heim", "heis",
                                                         "hevc", "hevx", "hevm", "hevs",
                                                         "mif1", "msf1", "avif", "avis"};
    return std::any_of(kBrands.begin(), kBrands.end(),
                       [brand](const char* known) { return std::memcmp(brand, known, 4) == 0; });
}

}  // namespace

bool IsHeifFileType(const std::uint8_t* head, std::size_t size) {
    if (size < 12 || std::memcmp(head + 4, "ftyp", 4) != 0) return false;
    // The size is big-endian. Sizes below 16 are refused, as major brand and minor version already
    // fill 16 bytes.
    const std::size_t boxSize = (static_cast<std::size_t>(head[0]) << 24) |
                                (static_cast<std::size_t>(head[1]) << 16) |
                                (static_cast<std::size_t>(head[2]) << 8) | head[3];
    if (boxSize < 16) return false;
    if (IsHeifBrand(head + 8)) return true;
    // Compatible brands follow the major brand and its minor version.
    const std::size_t end = std::min(boxSize, size);
    // With a box of 24 bytes but only 20 given, just the brand at 16 is tried.
    for (std::size_t at = 16; at + 4 <= end; at += 4) {
        if (IsHeifBrand(head + at)) return true;
    }
    return false;
}

}  // namespace varnel
