// Picture: a decoded picture with what its file says beside the pixels, as the wider set of
// readers of varnel-convert gives it (DecodeWideFile, decode.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/raster_image.h"

namespace varnel {

// Colour signalled by code points (ITU-T H.273: colour primaries, transfer characteristics,
// matrix coefficients, range) instead of a profile, as HEIF and AVIF files may; 2 means
// unspecified. Pixels are red-green-blue whatever the matrix: the codes tell what they mean.
struct ColourCodes {
    std::uint16_t primaries = 2;
    std::uint16_t transfer = 2;
    std::uint16_t matrix = 2;
    bool fullRange = true;

    bool specified() const { return primaries != 2 || transfer != 2; }
};

// The source's tags, kept as the file holds them.
struct PictureMetadata {
    std::vector<std::uint8_t> exif;  // the TIFF-structured EXIF block ("II*\0" or "MM\0*" first),
                                     // without JPEG's "Exif\0\0" prefix
    std::vector<std::uint8_t> xmp;   // the XMP packet (UTF-8 XML), a JPEG's extension merged in
    std::vector<std::uint8_t> icc;   // the ICC colour profile
    ColourCodes cicp;                // colour by code points, beside or without a profile (not
                                     // a tag: kept without --keep-metadata, not in empty())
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
