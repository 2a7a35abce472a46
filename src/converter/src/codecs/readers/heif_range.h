// What libheif does not pass on when it converts a HEIF or AVIF picture to red, green and blue:
// whether a monochrome picture's samples and its alpha item's are in limited (video) range (it
// copies them unchanged), and an alpha item without a size property of its own (as older encoders
// wrote), which it does not attach at all. Each is learnt by decoding the item on its own.
#pragma once

#include <optional>

#include "codecs/heif_support.h"

namespace varnel {

// The auxiliary picture of primary that holds its alpha; null when it has none.
HeifPtr<heif_image_handle> FindHeifAlphaItem(const heif_image_handle* primary);

// The alpha item decoded alone, as monochrome samples of its own depth, its geometric
// transformations applied; null when libheif cannot decode it or it has no luma plane.
HeifPtr<heif_image> DecodeHeifAlphaItem(const heif_image_handle* alphaItem);

// Whether the item's colour property (nclx) says its samples are in full range; false when it
// has none or it says limited range. Such an item needs no decode to know its range.
bool HeifSaysFullRange(const heif_image_handle* item);

// Whether the picture is monochrome with samples in limited range, learnt by decoding it as
// stored (its geometric transformations applied), unless its colour property says full range.
bool HeifLimitedMonochrome(const heif_image_handle* handle);

// Whether a decoded picture says its samples are in limited (video) range; false when it says
// nothing.
bool HeifLimitedRange(const heif_image* image);

}  // namespace varnel
