// Fixtures for the wider set of readers: BMP files at any depth laid out field by field, and GIF
// files made with giflib's own encoder. Everything is made by the tests themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "fixtures.h"

namespace varnel::test {

// A BMP file from its parts: the information header is written at headerSize bytes (12 for OS/2,
// else Windows layout with the fields it has room for), then the masks (when not inside the
// header), the palette and the pixel data exactly as given.
struct BmpAnyFixture {
    int width = 1;
    int height = 1;  // rows; stored top-down when topDown
    bool topDown = false;
    int headerSize = 40;
    int bitCount = 8;
    int compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> masks;  // red, green, blue[, alpha]
    Bytes palette;                     // entries of 4 bytes (3 for OS/2): blue, green, red[, 0]
    Bytes data;                        // stored rows, or run-length data
};
Bytes EncodeBmpAny(const BmpAnyFixture& layout);

// Stored rows of a picture of width x height samples (one per pixel, top row first) packed at
// bitCount bits each (1, 4, 8: indexes; 16, 32: little-endian values), padded to 4 bytes, bottom
// row first unless topDown.
Bytes PackBmpRows(const std::vector<std::uint32_t>& samples, int width, int height, int bitCount,
                  bool topDown = false);

// A palette of count entries for BmpAnyFixture (4 bytes each, or 3 when os2): entry i is
// (red, green, blue) = (40 i + 3, 255 - 20 i, 7 i) mod 256.
Bytes BmpPalette(int count, bool os2 = false);
PaletteEntry BmpPaletteEntry(int index);

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    bool interlace = false;
    Bytes localColours;    // red, green, blue triples (a power of two of them); empty: none
    int transparent = -1;  // the transparent index of a graphic control extension; -1: none
    Bytes indexes;         // width x height, top row first (reordered here when interlaced)
};
struct GifFixture {
    int width = 1;
    int height = 1;
    Bytes globalColours;  // red, green, blue triples (a power of two of them); empty: none
    std::vector<GifFrame> frames;
};
// Encoded by giflib (EGif*); empty when giflib refuses the layout.
Bytes EncodeGif(const GifFixture& layout);

}  // namespace varnel::test
