// What kind of pixels an ICC profile describes, from its header alone.
#pragma once

#include <cstdint>
#include <vector>

#include "converter/picture.h"

namespace varnel {

// The profile's colour space signature (bytes 16..19, big-endian: 'RGB ', 'GRAY', 'CMYK', ...),
// or 0 when the data is too short to be a profile.
std::uint32_t IccColourSpace(const std::vector<std::uint8_t>& icc);

inline constexpr std::uint32_t kIccRgb = 0x52474220;   // 'RGB '
inline constexpr std::uint32_t kIccGrey = 0x47524159;  // 'GRAY'
inline constexpr std::uint32_t kIccCmyk = 0x434D594B;  // 'CMYK'

// Drops a profile that does not describe the output's pixels: grey output needs a grey profile,
// colour output an RGB one.
void KeepFittingProfile(PictureMetadata& metadata, bool greyOutput);

}  // namespace varnel
