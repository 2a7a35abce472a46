// Whether an ICC profile can be passed on or used, by lcms2's reading of it.
#pragma once

#include <cstdint>
#include <vector>

#include "converter/picture.h"

namespace varnel {

// A profile is usable when its header's length is met by its bytes, lcms2 opens it, and, for the
// colour spaces of pictures (RGB, grey, CMYK), lcms2 can build a transform from it to sRGB, which
// reads every tag a conversion needs. Bytes after the length the header gives are not part of the
// profile.
bool IccProfileUsable(const std::vector<std::uint8_t>& icc);

// Leaves out the picture's profile when it is not usable (and cuts it to its header's length
// when it is); true when one was left out.
bool DropUnusableProfile(PictureMetadata& metadata);

}  // namespace varnel
