// Reduced decoding of JPEG pictures held in memory, for thumbnails and previews, by the same
// decoder and guards as the converter's JPEG reader: pictures above kMaxPixels and progressive
// files of more than 1000 scans are refused, and libjpeg's errors end the decode cleanly. As
// many of these decodes run at once, a progressive picture whose coefficients would take more
// than kMaxScaledDecodeMemory (about 42 million pixels in 4:2:0 colour, 64 million in grey) is
// refused as well: a few dozen bytes can claim such a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace varnel {

// A JPEG picture's size, in full or as wanted from a reduced decode.
struct JpegSize {
    int width = 0;
    int height = 0;
};

// Where a decode puts its picture: rows of 24-bit RGB.
class RgbRows {
  public:
    virtual ~RgbRows() = default;
    // Called once with the decoded size; false (the memory cannot be had) makes the decode fail.
    virtual bool Allocate(int width, int height) = 0;
    // Row y, from the top: 3 x width bytes.
    virtual std::uint8_t* Row(int y) = 0;
};

inline constexpr long kMaxScaledDecodeMemory = 128L << 20;

enum class JpegDecodeResult {
    Decoded,
    NotRead,  // not a JPEG picture this decoder reads (or a codec error): another may try it
    Refused,  // over the scan or pixel limit: no decoder should spend time on it
};

// Decodes JPEG bytes for a picture wanted at wantedFor(full size), doing as little work as that
// size needs: libjpeg decodes at 1/8, 1/4 or 1/2 scale (the smallest whose output still covers
// the wanted size), else in full, and a progressive picture wanted at 1/8 is decoded from its DC
// scans alone, which is all that scale uses. Grey pictures come out as RGB. An empty wanted size
// or a failed allocation gives NotRead.
JpegDecodeResult DecodeJpegScaled(const std::uint8_t* data, std::size_t size,
                                  const std::function<JpegSize(JpegSize)>& wantedFor, RgbRows& out);

}  // namespace varnel
