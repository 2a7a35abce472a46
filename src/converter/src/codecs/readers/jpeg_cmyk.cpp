#include "codecs/readers/jpeg_cmyk.h"

namespace varnel {
namespace {

// a x b / 255 rounded to nearest, for a and b in 0..255.
std::uint8_t Scaled(unsigned a, unsigned b) {
    const unsigned product = a * b + 128;
    return static_cast<std::uint8_t>((product + (product >> 8)) >> 8);
}

}  // namespace

void CmykRowToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width, bool inverted) {
    const unsigned flip = inverted ? 0 : 255;  // what to subtract from to get 255 - ink
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned white = flip ^ cmyk[3];
        rgb[0] = Scaled(flip ^ cmyk[0], white);
        rgb[1] = Scaled(flip ^ cmyk[1], white);
        rgb[2] = Scaled(flip ^ cmyk[2], white);
    }
}

}  // namespace varnel
