// The tags a HEIF or AVIF picture carries, as libheif hands them out, brought to the converter's
// PictureMetadata.
#pragma once

#include <cstdint>
#include <vector>

#include "converter/picture.h"
#include "heif_support.h"

namespace varnel {

// The ICC profile (a "prof" or "rICC" colour box, nothing for nclx values), the first EXIF block
// from its TIFF header on (HEIF puts a 4-byte offset to that header first) and the first XMP
// packet of the picture behind handle. Blocks that cannot be read or do not hold what they claim
// are left out.
PictureMetadata HeifMetadata(const heif_image_handle* handle);

}  // namespace varnel
