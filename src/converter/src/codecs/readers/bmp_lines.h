// Turning one stored BMP row into image pixels, a function per layout. Each reads exactly the
// bytes of width pixels from in and writes width pixels to out.
#pragma once

#include <array>
#include <cstdint>

#include "codecs/readers/bmp_format.h"

namespace varnel {

// 1-, 2-, 4- or 8-bit indexes, most significant bits first, into one index per byte.
void BmpIndexes(const std::uint8_t* in, int bitCount, int width, std::uint8_t* out);

// Blue, green, red triples into red, green, blue.
void BmpBgrToRgb(const std::uint8_t* in, int width, std::uint8_t* out);

// 16- or 32-bit little-endian pixels split by their bit fields, each channel scaled to 0..255
// with rounding; into red, green, blue, or alpha, red, green, blue when withAlpha.
void BmpFieldsToPixels(const std::uint8_t* in, int bitCount, int width,
                       const std::array<BmpField, 4>& fields, bool withAlpha, std::uint8_t* out);

// One channel's value scaled from 0..field.max to 0..255, rounded to nearest; 0 for an empty
// field.
std::uint8_t BmpScale(std::uint32_t pixel, const BmpField& field);

}  // namespace varnel
