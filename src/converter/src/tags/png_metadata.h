// The tags PNG holds: eXIf (the EXIF block), iCCP (the ICC profile, compressed), the iTXt text
// "XML:com.adobe.xmp" (the XMP packet) and the zTXt text "Raw profile type iptc" (the IPTC records
// in Photoshop's resources). The "Raw profile type" texts of other tools are read too.
#pragma once

#include <png.h>

#include <string>

#include "converter/picture.h"

namespace varnel {

// Has libpng keep the eXIf and iTXt chunks as they are, each within a size bound; before
// png_read_info. May end in libpng's error exit.
void KeepPngTagChunks(png_structp png);

// The tags among what libpng has read (before and, given png_read_end the same info, after the
// pixels): the first eXIf, the profile and the first uncompressed XMP iTXt chunk; then, for each
// tag still missing, the first "Raw profile type" text that holds it.
PictureMetadata CollectPngMetadata(png_structp png, png_infop info);

// The texts as libpng takes them, each ending in a NUL: the XMP packet (cut at the first NUL it
// holds) and the IPTC records as a raw profile (empty without records).
struct PngTexts {
    std::string xmp;
    std::string iptc;
};
PngTexts MakePngTexts(const PictureMetadata& metadata);

// Puts the tags into info for png_write_info; texts from MakePngTexts live until then. A profile
// libpng finds unfit for the picture (broken, or of another colour space) is left out.
// May end in libpng's error exit; holds no object that needs destroying.
void SetPngTags(png_structp png, png_infop info, const PictureMetadata& metadata,
                const PngTexts& texts);

}  // namespace varnel
