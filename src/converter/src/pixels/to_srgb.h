// Colour conversion from a picture's ICC profile to sRGB, through lcms2.
#pragma once

#include "converter/picture.h"

namespace varnel {

// Converts the pixels (or the palette) of a picture with an ICC profile to sRGB by the perceptual
// intent and drops the profile; alpha is kept as it is. An RGB profile converts colour and palette
// pictures, a grey profile grey pictures (to grey with sRGB's tone curve). A profile that does not
// fit the pixels or that lcms2 cannot read is dropped and the pixels left alone. A colour picture
// without a profile whose colour codes say other primaries or another curve than sRGB's
// (ProfileOfCodes: Display P3, BT.2020, PQ, HLG, ...) is converted from them. After a conversion
// the codes say sRGB. Other pictures are left as they are. False only when memory cannot be had.
bool ConvertToSrgb(Picture& picture);

}  // namespace varnel
