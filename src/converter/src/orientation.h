// Turning a picture upright by its EXIF Orientation tag.
#pragma once

#include "converter/picture.h"

namespace varnel {

// Turns picture.image as its EXIF orientation (1..8) says and sets the tag in picture.metadata
// to 1. Nothing for pictures without the tag. False when memory cannot be had.
bool ApplyOrientation(Picture& picture);

}  // namespace varnel
