// Run-length decoding of BMP pixel data (RLE8 and RLE4) into rows of palette indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace varnel {

enum class BmpRleEnd {
    Complete,   // an end-of-bitmap escape, or every row reached
    EndedEarly  // the data ran out before the picture was complete
};

// Decodes data as RLE8, or RLE4 when fourBit, for a picture of width x height. row(n) gives the
// width bytes that receive stored row n (0 is the first row stored). Encoded runs, absolute runs,
// end-of-line, end-of-bitmap and delta escapes are followed; pixels beyond the right edge are
// dropped, and pixels no run reaches keep what their row held.
BmpRleEnd DecodeBmpRle(const std::uint8_t* data, std::size_t size, int width, int height,
                       bool fourBit, const std::function<std::uint8_t*(int)>& row);

}  // namespace varnel
