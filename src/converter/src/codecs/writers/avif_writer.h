// AVIF output of varnel-convert.
#pragma once

#include <string>

#include "converter/convert_picture.h"
#include "converter/picture.h"

namespace varnel {

// The quality when none is asked for.
inline constexpr int kAvifDefaultQuality = 60;

// Writes picture as AVIF (libheif with its AV1 encoder, 8 bits per sample) through the
// converter's target rules (atomic, read-only targets refused). settings.quality is the encoder's
// quality (kAvifDefaultQuality when -1); settings.speed 0 (slowest, smallest) .. 10 (fastest) is
// spread over the encoder's own speed range, -1 leaving the encoder's default. Alpha is kept when
// picture.hasAlpha; with settings.keepMetadata the ICC profile goes into the colour box and the
// EXIF and XMP into metadata items. settings.greyscale does not apply to AVIF.
ConvertResult WriteAvif(const std::string& target, const Picture& picture,
                        const ConversionSettings& settings);

}  // namespace varnel
