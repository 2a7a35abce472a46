/*
 * Compares a profile's colour space signature with the one the output needs. The 0 returned for
 * data under 128 bytes matches neither, so such a profile is dropped too.
 */
#include "tags/icc_space.h"

namespace varnel {

std::uint32_t IccColourSpace(const std::vector<std::uint8_t>& icc) {
    constexpr std::size_t kHeaderBytes = 128;  // every profile has the whole header
    if (icc.size() < kHeaderBytes) return 0;
    return std::uint32_t{icc[16]} << 24 | std::uint32_t{icc[17]} << 16 |
           std::uint32_t{icc[18]} << 8 | icc[19];
}

void KeepFittingProfile(PictureMetadata& metadata, bool greyOutput) {
    if (metadata.icc.empty()) return;
    if (IccColourSpace(metadata.icc) != (greyOutput ? kIccGrey : kIccRgb)) metadata.icc.clear();
}

}  // namespace varnel
