// Transparency for outputs that cannot hold it.
#pragma once

#include <cstdint>

#include "converter/picture.h"

namespace varnel {

// Turns a picture with transparency into a 24-bit one laid over the background colour
// (0xRRGGBB); other pictures are left as they are. False when memory cannot be had.
bool FlattenOnto(Picture& picture, std::uint32_t background);

}  // namespace varnel
