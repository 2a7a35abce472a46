// Whether an ICC profile can be passed on or used, by lcms2's reading of it.
#pragma once

#include <cstdint>
#include <vector>

#include "converter/picture.h"

namespace varnel {

// A profile is usable when its header's length is met by its bytes, its header has the profile
// signature and a defined rendering intent, every tag of its directory lies within it, and lcms2
// opens it. Bytes after the length the header gives are not part of the profile. (Whether lcms2
// can convert with it is the converting step's question: one that cannot is left unapplied.)
bool IccProfileUsable(const std::vector<std::uint8_t>& icc);

// Leaves out the picture's profile when it is not usable (and cuts it to its header's length
// when it is); true when one was left out.
bool DropUnusableProfile(PictureMetadata& metadata);

}  // namespace varnel
