/*
 * Converts one stored BMP row into image bytes, one function per pixel layout, with no state kept
 * between calls. Lengths are not checked here, so the caller must size both buffers for width
 * pixels.
 */
#include "codecs/readers/bmp_lines.h"

#include "codecs/readers/source_file.h"

namespace varnel {

void BmpIndexes(const std::uint8_t* in, int bitCount, int width, std::uint8_t* out) {
    if (bitCount == 8) {
        for (int x = 0; x < width; ++x) out[x] = in[x];
        return;
    }
    const int perByte = 8 / bitCount;
    const unsigned mask = (1u << bitCount) - 1;
    for (int x = 0; x < width; ++x) {
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const int shift = 8 - bitCount * (x % perByte + 1);
        out[x] = static_cast<std::uint8_t>((in[x / perByte] >> shift) & mask);
    }
}

void BmpBgrToRgb(const std::uint8_t* in, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

std::uint8_t BmpScale(std::uint32_t pixel, const BmpField& field) {
    if (field.max == 0) return 0;
    // 64 bits keep value * 255 from overflowing with wide masks. Adding half of max rounds: 16 of
    // 31 gives (4080 + 15) / 31 = 132.
    const std::uint64_t value = (pixel & field.mask) >> field.shift;
    return static_cast<std::uint8_t>((value * 255 + field.max / 2) / field.max);
}

void BmpFieldsToPixels(const std::uint8_t* in, int bitCount, int width,
                       const std::array<BmpField, 4>& fields, bool withAlpha, std::uint8_t* out) {
    const int bytes = bitCount / 8;
    for (int x = 0; x < width; ++x, in += bytes) {
        const std::uint32_t pixel = bytes == 2 ? Le16(in) : Le32(in);
        if (withAlpha) *out++ = BmpScale(pixel, fields[3]);
        *out++ = BmpScale(pixel, fields[0]);
        *out++ = BmpScale(pixel, fields[1]);
        *out++ = BmpScale(pixel, fields[2]);
    }
}

}  // namespace varnel
