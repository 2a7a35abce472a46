// Colour conversion from a picture's ICC profile to sRGB.
#pragma once

#include "converter/picture.h"

namespace varnel {

// Converts the pixels of a picture with an ICC profile to sRGB and drops the profile; pictures
// without one are left as they are. False when the profile cannot be used or memory had.
bool ConvertToSrgb(Picture& picture);

}  // namespace varnel
