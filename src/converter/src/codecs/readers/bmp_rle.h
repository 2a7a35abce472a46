// Run-length decoding of BMP pixel data: RLE8 and RLE4 into rows of palette indexes, and OS/2's
// RLE24 into rows of red, green, blue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace varnel {

enum class BmpRleEnd {
    Complete,   // an end-of-bitmap escape, or every row reached
    EndedEarly  // the data ran out before the picture was complete
};

enum class BmpRleCoding {
    Eight,      // one palette index per byte
    Four,       // two palette indexes per byte, the first in the high half
    TwentyFour  // blue, green, red per pixel, written as red, green, blue
};

// Decodes data in the given coding for a picture of width x height. row(n) gives the bytes that
// receive stored row n (0 is the first row stored): width bytes, or 3 x width for RLE24. Encoded
// runs, absolute runs (padded to an even count of bytes), end-of-line, end-of-bitmap and delta
// escapes are followed; pixels beyond the right edge are dropped, and pixels no run reaches keep
// what their row held.
BmpRleEnd DecodeBmpRle(const std::uint8_t* data, std::size_t size, int width, int height,
                       BmpRleCoding coding, const std::function<std::uint8_t*(int)>& row);

}  // namespace varnel
