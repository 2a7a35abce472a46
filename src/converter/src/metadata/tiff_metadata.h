// The tags TIFF holds that the converter carries: the ICC profile (tag 34675) and the XMP packet
// (tag 700). The EXIF directory is neither read nor written.
#pragma once

#include <tiffio.h>

#include "converter/picture.h"

namespace varnel {

// The profile and packet of the current directory.
PictureMetadata CollectTiffMetadata(TIFF* tif);

// Sets the profile and packet for the directory being written. False when libtiff refuses them.
bool SetTiffTags(TIFF* tif, const PictureMetadata& metadata);

}  // namespace varnel
