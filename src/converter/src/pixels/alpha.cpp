/*
 * Lays a 32-bit picture over a solid background, channel by channel, and replaces it with the
 * 24-bit result.
 */
#include "pixels/alpha.h"

namespace varnel {

// Alpha 128, colour 200 over background 100: (25600 + 12700 + 127) / 255 = 150.
std::uint8_t Composite(unsigned alpha, unsigned colour, unsigned background) {
    return static_cast<std::uint8_t>((alpha * colour + (255 - alpha) * background + 127) / 255);
}

bool FlattenOnto(Picture& picture, std::uint32_t background) {
    if (!picture.hasAlpha) return true;
    const RasterImage& source = picture.image;
    RasterImage flat;
    if (source.bitsPerPixel() != 32 || !flat.Allocate(source.width(), source.height(), 24, 0)) {
        return false;
    }
    const unsigned under[3] = {(background >> 16) & 0xFF, (background >> 8) & 0xFF,
                               background & 0xFF};
    for (int y = 0; y < source.height(); ++y) {
        const std::uint8_t* in = source.Row(y);
        std::uint8_t* out = flat.Row(y);
        for (int x = 0; x < source.width(); ++x, in += 4, out += 3) {
            // The alpha byte comes first in the source pixel, then the colours.
            for (int c = 0; c < 3; ++c) out[c] = Composite(in[0], in[1 + c], under[c]);
        }
    }
    // Replaced only once every row is done, so a failure above leaves the picture untouched.
    picture.image = std::move(flat);
    picture.hasAlpha = false;
    return true;
}

}  // namespace varnel
