// Fixtures for the tests of the converter's tags, colours and orientation: JPEG files written
// by libjpeg with chosen markers and colour spaces, EXIF blocks and ICC profiles made here, and
// exiftool's view of a file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exif_fixtures.h"
#include "fixtures.h"

namespace varnel::test {

// A marker to write after the header: code (JPEG_APP0 + n) and its whole data.
struct JpegMarker {
    int code = 0;
    Bytes data;
};

enum class JpegColours { Rgb, Cmyk, Ycck };

// A JPEG of width x height from samples (3 per pixel for Rgb, 4 CMYK samples otherwise, as
// libjpeg takes them), at the given quality; adobe writes Adobe's APP14 marker (always for Ycck).
struct JpegFixture {
    int width = 1;
    int height = 1;
    JpegColours colours = JpegColours::Rgb;
    Bytes samples;
    int quality = 100;
    bool adobe = false;
    std::vector<JpegMarker> markers;
};
Bytes EncodeJpeg(const JpegFixture& layout);

// The data of APP1 EXIF, APP1 XMP and APP2 ICC markers (the ICC piece numbered number of total).
JpegMarker ExifMarker(const Bytes& exif);
JpegMarker XmpMarker(const std::string& xmp);
JpegMarker IccMarker(const Bytes& piece, int number, int total);

// The markers of a JPEG file before its first scan: code and data, in file order.
std::vector<JpegMarker> JpegMarkers(const Bytes& jpeg);

// An ICC profile made by lcms2: sRGB, or RGB with Adobe RGB (1998)'s primaries and gamma 2.2,
// with the given description; padding adds a text tag of that many bytes to make it large.
Bytes SrgbProfile(const std::string& description, std::size_t padding = 0);
Bytes WideRgbProfile(const std::string& description);

}  // namespace varnel::test
