// The tags PNG holds: eXIf (the EXIF block), iCCP (the ICC profile, compressed) and the iTXt text
// "XML:com.adobe.xmp" (the XMP packet).
#pragma once

#include <png.h>

#include <string>

#include "converter/picture.h"

namespace varnel {

// Has libpng keep the eXIf and iTXt chunks as they are, each within a size bound; before
// png_read_info. May end in libpng's error exit.
void KeepPngTagChunks(png_structp png);

// The tags among what libpng has read (before and, given png_read_end the same info, after the
// pixels): the first eXIf, the profile and the first uncompressed XMP iTXt chunk.
PictureMetadata CollectPngMetadata(png_structp png, png_infop info);

// The XMP packet as libpng takes text: ending in a NUL, cut at the first NUL it holds.
std::string PngXmpText(const PictureMetadata& metadata);

// Puts the tags into info for png_write_info; xmpText from PngXmpText lives until then. A profile
// libpng finds unfit for the picture (broken, or of another colour space) is left out.
// May end in libpng's error exit; holds no object that needs destroying.
void SetPngTags(png_structp png, png_infop info, const PictureMetadata& metadata,
                const std::string& xmpText);

}  // namespace varnel
