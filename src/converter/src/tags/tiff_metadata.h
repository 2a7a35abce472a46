// The tags TIFF holds that libtiff reads and writes for the converter: the ICC profile (tag
// 34675) and the XMP packet (tag 700), and, read only, the IPTC records and their digest among
// Photoshop's resources (tag 34377). The EXIF tags and the IPTC tag 33723 go through Exiv2
// (exiv2_tags.h).
#pragma once

#include <tiffio.h>

#include "converter/picture.h"

namespace varnel {

// The profile, packet and the records of Photoshop's resources of the current directory.
PictureMetadata CollectTiffMetadata(TIFF* tif);

// Sets the profile and packet for the directory being written. False when libtiff refuses them.
bool SetTiffTags(TIFF* tif, const PictureMetadata& metadata);

}  // namespace varnel
