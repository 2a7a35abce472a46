// Transparency for outputs that cannot hold it.
#pragma once

#include <cstdint>

#include "converter/picture.h"

namespace varnel {

// One channel of a straight-alpha pixel laid over a background channel, rounded to nearest:
// (alpha x colour + (255 - alpha) x background + 127) / 255.
std::uint8_t Composite(unsigned alpha, unsigned colour, unsigned background);

// Turns a picture with transparency into a 24-bit one laid over the background colour
// (0xRRGGBB), so that no hidden colour shows; other pictures are left as they are. False when
// memory cannot be had.
bool FlattenOnto(Picture& picture, std::uint32_t background);

}  // namespace varnel
