// WebP output of varnel-convert.
#pragma once

#include <string>

#include "converter/convert_picture.h"
#include "converter/picture.h"

namespace varnel {

// The quality of lossy WebP when none is asked for, and the compression effort of lossless WebP.
inline constexpr int kWebpDefaultQuality = 80;
inline constexpr int kWebpDefaultLosslessEffort = 75;

// Writes picture as WebP through the converter's target rules (atomic, read-only targets refused).
// Lossy at settings.quality (kWebpDefaultQuality when -1); with settings.lossless, lossless with
// every pixel's colour kept exactly (transparent ones too), settings.quality then being the
// compression effort. Alpha is kept when picture.hasAlpha; with settings.keepMetadata the EXIF,
// XMP and ICC profile go into their chunks. settings.greyscale does not apply to WebP.
ConvertResult WriteWebP(const std::string& target, const Picture& picture,
                        const ConversionSettings& settings);

}  // namespace varnel
