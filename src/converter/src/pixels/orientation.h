// Turning a picture upright by its EXIF Orientation tag.
#pragma once

#include "converter/picture.h"

namespace varnel {

// Turns picture.image as picture.orientation says, or when that is 0 as its EXIF orientation
// (1..8) says, and sets the tag in picture.metadata and picture.orientation to 1. Nothing for
// pictures without either. False when memory cannot be had.
bool ApplyOrientation(Picture& picture);

}  // namespace varnel
