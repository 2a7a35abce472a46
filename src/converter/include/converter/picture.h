// Picture: a decoded picture with what its file says beside the pixels, as the wider set of
// readers of varnel-convert gives it (DecodeWideFile, decode.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/raster_image.h"

namespace varnel {

// The source's tags, kept as the file holds them.
struct PictureMetadata {
    std::vector<std::uint8_t> exif;  // the TIFF-structured EXIF block ("II*\0" or "MM\0*" first),
                                     // without JPEG's "Exif\0\0" prefix
    std::vector<std::uint8_t> xmp;   // the XMP packet (UTF-8 XML), a JPEG's extension merged in
    std::vector<std::uint8_t> icc;   // the ICC colour profile
    std::vector<std::uint8_t> iptc;  // the IPTC-IIM records (datasets starting 0x1C), without
                                     // Photoshop's resource around them
    bool iptcDigest = false;         // the source gave Photoshop's MD5 digest of the records
                                     // beside them (written again, of the records kept)

    bool empty() const { return exif.empty() && xmp.empty() && icc.empty() && iptc.empty(); }
};

struct Picture {
    // 8-bit (grey, or palette index), 24-bit red-green-blue or 32-bit alpha-red-green-blue rows.
    RasterImage image;
    // A 32-bit image whose alpha is the source's transparency (else its alpha means nothing).
    bool hasAlpha = false;
    PictureMetadata metadata;
    // The turn (an EXIF Orientation value, 1..8) the pixels still need to stand upright, given by
    // a file whose own orientation field its codec applied only in part (TIFF); 0 when the EXIF
    // block in metadata tells.
    int orientation = 0;
    // Why the picture is incomplete (its reader filled in what it could not read); empty when
    // whole.
    std::string damage;
};

}  // namespace varnel
