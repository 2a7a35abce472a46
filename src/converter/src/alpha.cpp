/*
 * Swaps a picture's pixels for a 24-bit conversion, keeping hasAlpha in step.
 */
#include "alpha.h"

namespace varnel {

bool FlattenOnto(Picture& picture, std::uint32_t background) {
    (void)background;
    if (!picture.hasAlpha) return true;
    // A separate target leaves picture unchanged when the conversion fails.
    RasterImage flat;
    if (!ConvertDepth(picture.image, flat, 24)) return false;
    picture.image = std::move(flat);
    picture.hasAlpha = false;
    return true;
}

}  // namespace varnel
