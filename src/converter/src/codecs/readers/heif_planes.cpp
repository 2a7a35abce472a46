/*
 * Converts decoded samples of up to 16 bits into the 8-bit rows of a RasterImage, alpha first,
 * then red, green and blue. CopyHeifPlanes copies bytes straight across when the samples are
 * interleaved 8-bit full-range ones, and otherwise fetches them one at a time through At and
 * scales them. No size is checked here, so the planes must cover the picture's width and height.
 * HeifPlaneIsGrey compares unscaled samples, so it can help settle colour.limited before the copy.
 */
#include "codecs/readers/heif_planes.h"

#include <algorithm>

namespace varnel {

unsigned HeifPlane::At(int x, int y) const {
    // The row offset is worked out in ptrdiff_t because it can pass the range of int: 32768 rows
    // of 131072 bytes make 4 GiB.
    const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(stride) * y;
    const std::size_t index = static_cast<std::size_t>(x) * channels + channel;
    if (bits <= 8) return row[index];
    const unsigned v = row[2 * index] | (row[2 * index + 1] << 8);
    // A 16-bit word can hold more than its depth allows; the cap turns 1500 at 10 bits into 1023,
    // which keeps FullTo8 within 255.
    return std::min(v, (1U << bits) - 1);
}

HeifColour HeifColour::Interleaved(const HeifPlane& plane) {
    HeifColour colour{plane, plane, plane, false};
    colour.green.channel = plane.channel + 1;
    colour.blue.channel = plane.channel + 2;
    return colour;
}

std::uint8_t LimitedLumaTo8(unsigned v, int bits) {
    const float scale = static_cast<float>(bits > 8 ? 1U << (bits - 8) : 1U);
    const float unorm = (static_cast<float>(v) - 16.0f * scale) / (219.0f * scale);
    // Clamping comes before the cast, since converting an out-of-range float to an integer is
    // undefined. At 10 bits the scale is 4, so 64 gives 0 and 940 gives 255.
    return static_cast<std::uint8_t>(0.5f + std::clamp(unorm, 0.0f, 1.0f) * 255.0f);
}

unsigned LimitedAlphaToFull(unsigned v, int bits) {
    if (bits != 8 && bits != 10 && bits != 12) return v;
    const int scale = 1 << (bits - 8);
    const int low = 16 * scale;
    const int range = 219 * scale;
    const int full = (1 << bits) - 1;
    // Half the range is added to round: at 8 bits, 126 becomes (110 x 255 + 109) / 219 = 128.
    // Signed arithmetic lets values below low go negative and clamp to 0.
    const int expanded = ((static_cast<int>(v) - low) * full + range / 2) / range;
    return static_cast<unsigned>(std::clamp(expanded, 0, full));
}

std::uint8_t FullTo8(unsigned v, int bits) {
    if (bits <= 8) return static_cast<std::uint8_t>(v);
    const unsigned maxval = (1U << bits) - 1;
    // At 10 bits, 512 gives (130560 + 511) / 1023 = 128; at 16 bits the product still stays under
    // 2^24.
    return static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
}

namespace {

// Whether the colour (and alpha, if given) are 8-bit full-range samples at channels 0..2 (and 3)
// of one plane of `channels` samples a pixel: what libheif gives for most pictures.
bool OnePlane8(const HeifColour& colour, const HeifPlane* alpha, int channels) {
    const HeifPlane& red = colour.red;
    const auto same = [&](const HeifPlane& plane, int channel) {
        return plane.data == red.data && plane.stride == red.stride && plane.bits <= 8 &&
               plane.channels == channels && plane.channel == channel && !plane.limited;
    };
    return !colour.limited && same(red, 0) && same(colour.green, 1) && same(colour.blue, 2) &&
           (alpha == nullptr || same(*alpha, 3));
}

// CopyHeifPlanes for OnePlane8, with C samples a pixel in and Alpha taken from the fourth.
template <int C, bool Alpha>
void CopyOnePlane8(const HeifPlane& plane, RasterImage& image) {
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* in = plane.data + static_cast<std::ptrdiff_t>(plane.stride) * y;
        std::uint8_t* out = image.Row(y);
        for (int x = 0; x < width; ++x, in += C) {
            if constexpr (Alpha) *out++ = in[3];
            *out++ = in[0];
            *out++ = in[1];
            *out++ = in[2];
        }
    }
}

}  // namespace

void CopyHeifPlanes(const HeifColour& colour, const HeifPlane* alpha, RasterImage& image) {
    if (OnePlane8(colour, alpha, 3) && alpha == nullptr) {
        CopyOnePlane8<3, false>(colour.red, image);
        return;
    }
    if (OnePlane8(colour, alpha, 4)) {
        if (alpha != nullptr) {
            CopyOnePlane8<4, true>(colour.red, image);
        } else {
            CopyOnePlane8<4, false>(colour.red, image);
        }
        return;
    }
    // Red's depth serves all three colours, so they must share it; alpha is scaled by its own.
    const int bits = colour.red.bits;
    const auto colourTo8 = [&](unsigned v) {
        return colour.limited ? LimitedLumaTo8(v, bits) : FullTo8(v, bits);
    };
    const HeifPlane& red = colour.red;
    const HeifPlane& green = colour.green;
    const HeifPlane& blue = colour.blue;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* out = image.Row(y);
        for (int x = 0; x < image.width(); ++x) {
            if (alpha != nullptr) {
                const unsigned a = alpha->At(x, y);
                *out++ =
                    FullTo8(alpha->limited ? LimitedAlphaToFull(a, alpha->bits) : a, alpha->bits);
            }
            *out++ = colourTo8(red.At(x, y));
            *out++ = colourTo8(green.At(x, y));
            *out++ = colourTo8(blue.At(x, y));
        }
    }
}

bool HeifPlaneIsGrey(const HeifColour& colour, int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned r = colour.red.At(x, y);
            // The first differing pixel ends the scan; a grey picture is read to its last pixel.
            if (colour.green.At(x, y) != r || colour.blue.At(x, y) != r) return false;
        }
    }
    return true;
}

}  // namespace varnel
