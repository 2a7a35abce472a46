// Avif output of varnel-convert.
#pragma once

#include <string>

#include "converter/convert_picture.h"
#include "converter/picture.h"

namespace varnel {

// Writes picture as Avif through the converter's target rules (atomic, read-only targets refused),
// its alpha kept when picture.hasAlpha, its tags when settings.keepMetadata.
ConvertResult WriteAvif(const std::string& target, const Picture& picture,
                        const ConversionSettings& settings);

}  // namespace varnel
