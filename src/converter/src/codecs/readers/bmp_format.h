// What the headers of a BMP file at any depth say: its size, row order, depth, compression,
// palette and bit fields. Every value is checked against the file before a reader relies on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "converter/raster_image.h"

namespace varnel {

// Jpeg and Png: the pixel data is a whole JPEG or PNG file, which gives the picture.
enum class BmpCoding { Rgb, Rle8, Rle4, Rle24, Bitfields, Jpeg, Png };

// One colour channel of a 16- or 32-bit pixel: the bits of mask, shifted down by shift, hold
// 0..max.
struct BmpField {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
};
BmpField MakeBmpField(std::uint32_t mask);

struct BmpFormat {
    long long dataOffset = 0;
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
    int bitCount = 0;            // 1, 2, 4, 8, 16, 24 or 32; anything for embedded JPEG and PNG
    std::uint32_t dataSize = 0;  // the header's size of the pixel data; 0 when it gives none
    BmpCoding coding = BmpCoding::Rgb;
    std::array<BmpField, 4> fields;  // red, green, blue, alpha (16 and 32 bits)
    bool alpha = false;              // the alpha field holds transparency
    // Depths up to 8 bits: 2^bitCount entries; those the file does not hold are black.
    std::vector<PaletteEntry> palette;

    // Depth of the decoded image: 8 (palette), 24, or 32 with alpha (not for embedded files).
    int imageBits() const { return bitCount <= 8 ? 8 : alpha ? 32 : 24; }
    bool embedded() const { return coding == BmpCoding::Jpeg || coding == BmpCoding::Png; }
};

// The most header bytes ParseBmpFormat looks at: file header, largest information header, bit
// fields and a full palette.
inline constexpr std::size_t kBmpMaxHeadBytes = 14 + 124 + 16 + 256 * 4;

// Reads the file header, the information header (OS/2 12-byte and 16/64-byte, Windows 40, 52, 56,
// 108 and 124-byte), bit fields and palette from the first headSize bytes of a file of fileSize
// bytes. True for a BMP this format knows, with format filled in; false for anything else,
// including sizes and offsets that do not fit the file.
bool ParseBmpFormat(const std::uint8_t* head, std::size_t headSize, long long fileSize,
                    BmpFormat& format);

}  // namespace varnel
