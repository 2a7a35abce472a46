// Fixtures for the WebP, HEIF and AVIF tests: pictures encoded by the tests themselves through
// libwebp and libheif, tag blocks built byte by byte, and the libraries' own decodes to compare
// against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/picture.h"
#include "fixtures.h"

namespace varnel::test {

// PatternRgb's colours with alpha (x * 37 + y * 11) mod 256 (fully transparent at 0, 0).
Bytes PatternRgba(int width, int height);
// Red-green-blue-alpha pixels as the converter's alpha-red-green-blue, or without alpha.
Bytes RgbaToArgb(const Bytes& rgba);
Bytes RgbaToRgb(const Bytes& rgba);

// A still WebP of red-green-blue-alpha pixels: lossless (colours under transparent pixels kept)
// or lossy (quality 90), with the alpha or without (then the alpha bytes are ignored).
Bytes EncodeWebp(const Bytes& rgba, int width, int height, bool lossless, bool alpha);
// A lossless animation of frames of red-green-blue-alpha pixels on a width x height canvas,
// 100 ms each.
Bytes EncodeAnimatedWebp(const std::vector<Bytes>& frames, int width, int height);
// The WebP with the blocks of metadata as its ICCP, EXIF and XMP chunks; exifPrefix puts
// "Exif\0\0" before the EXIF block as some writers do.
Bytes AddWebpChunks(const Bytes& webp, const PictureMetadata& metadata, bool exifPrefix = false);
// libwebp's reference decode, red-green-blue-alpha; empty when it fails.
Bytes ReferenceWebpRgba(const Bytes& webp);

// A HEIF picture as libheif encodes it. 8-bit samples are bytes; deeper ones 16-bit words.
struct HeifSpec {
    bool av1 = false;  // AVIF (aom) instead of HEIC (x265)
    int width = 17;
    int height = 11;
    int bits = 8;  // 8, 10 or 12
    bool alpha = false;
    bool monochrome = false;             // one luma sample per pixel instead of red, green, blue
    bool limitedRange = false;           // the samples are said to be in limited (video) range
    std::vector<std::uint16_t> samples;  // red, green, blue (and alpha) per pixel, top-down
    PictureMetadata metadata;            // exif given TIFF-structured, as libheif takes it;
                                         // cicp, when specified, as the picture's nclx colour
};
// The samples of PatternRgba at the given depth (scaled up from 8 bits, low bits varied).
std::vector<std::uint16_t> PatternSamples(int width, int height, int bits, bool alpha);
// Empty when the encoder refuses the picture.
Bytes EncodeHeif(const HeifSpec& spec);
// libheif's reference decode of the primary picture, interleaved red-green-blue(-alpha): bytes
// for 8-bit pictures, 16-bit little-endian words for deeper ones. bits is set to the depth.
Bytes ReferenceHeifDecode(const Bytes& heif, bool alpha, bool deep, int& bits);

// libheif's decode of the primary picture as stored, without colour conversion: the luma samples,
// or the alpha plane's, one per pixel top-down; bits is set to their depth. Empty when there is
// no such plane.
std::vector<std::uint16_t> ReferenceHeifPlane(const Bytes& heif, bool alpha, int& bits);
// The file with the size property of the primary picture's alpha item taken away, as older
// encoders wrote it (its association's property index set to 0, "none"); empty when the file has
// no such item.
Bytes WithoutAlphaSize(const Bytes& heif);

// A small ICC profile (display class, RGB, version 2) whose only tag is its description.
Bytes IccProfile(const std::string& description);
// An XMP packet whose dc:title is title.
Bytes XmpPacket(const std::string& title);

}  // namespace varnel::test
