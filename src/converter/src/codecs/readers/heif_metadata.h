// The tags a HEIF or AVIF picture carries, as libheif hands them out, brought to the converter's
// PictureMetadata.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/heif_support.h"
#include "converter/picture.h"

namespace varnel {

// The ICC profile (a "prof" or "rICC" colour box, nothing for nclx values), the first EXIF block
// from its TIFF header on (HEIF puts a 4-byte offset to that header first) and the first XMP
// packet of the picture behind handle. Blocks that cannot be read or do not hold what they claim
// are left out. The colour codes of an nclx colour box go into cicp.
PictureMetadata HeifMetadata(const heif_image_handle* handle);

// The EXIF block of an Exif item's data from its TIFF header on; empty when it holds none.
std::vector<std::uint8_t> HeifExifFromItem(const std::vector<std::uint8_t>& item);

// The colour codes a decoded picture carries (the coded stream's, where the file has no nclx
// box); unspecified when it carries none.
ColourCodes HeifImageColourCodes(const heif_image* image);

}  // namespace varnel
