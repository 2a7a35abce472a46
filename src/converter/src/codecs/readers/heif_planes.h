// The decoded planes of a HEIF or AVIF picture into a RasterImage, samples of limited (video)
// range expanded to full range as libavif expands them.
#pragma once

#include <cstdint>

#include "converter/raster_image.h"

namespace varnel {

// One plane of samples: 8-bit bytes, or for `bits` above 8, 16-bit little-endian words holding
// `bits` bits. channels samples per pixel, the sample used at offset channel.
struct HeifPlane {
    const std::uint8_t* data = nullptr;
    int stride = 0;
    int bits = 8;
    int channels = 1;
    int channel = 0;
    bool limited = false;  // the samples are in limited range

    unsigned At(int x, int y) const;
};

// The red, green and blue samples of a picture: three planes, or the channels of one.
struct HeifColour {
    HeifPlane red;
    HeifPlane green;
    HeifPlane blue;
    bool limited = false;  // a monochrome picture's luma in limited range, in all three

    // Red, green and blue at channels 0..2 of plane.
    static HeifColour Interleaved(const HeifPlane& plane);
};

// A monochrome picture's luma in limited range, as a fraction of full range clamped to 0..1 and
// rounded to 8 bits: (v - 16 x 2^(bits-8)) / (219 x 2^(bits-8)).
std::uint8_t LimitedLumaTo8(unsigned v, int bits);
// An alpha sample in limited range expanded at its own depth to 0..2^bits-1, rounded and clamped,
// for 8, 10 and 12 bits (other depths unchanged).
unsigned LimitedAlphaToFull(unsigned v, int bits);
// A full-range sample as round(v x 255 / maxval), maxval = 2^bits - 1.
std::uint8_t FullTo8(unsigned v, int bits);

// Fills image (allocated at the planes' size: 24-bit, or 32-bit when alpha is given) from the
// colour samples and the alpha samples. Limited-range colour is taken as a monochrome picture's
// luma replicated to red, green and blue.
void CopyHeifPlanes(const HeifColour& colour, const HeifPlane* alpha, RasterImage& image);

// Whether every pixel's red, green and blue are equal.
bool HeifPlaneIsGrey(const HeifColour& colour, int width, int height);

}  // namespace varnel
