// Colour from the four-component JPEG pictures libjpeg hands over as CMYK (CMYK and YCCK files).
#pragma once

#include <cstdint>

namespace varnel {

// One row of width CMYK pixels to red, green, blue:
//   R = (255 - C) x (255 - K) / 255, likewise G from M and B from Y, rounded to nearest,
// where C, M, Y, K are ink amounts (0 none, 255 full). Files with Adobe's APP14 marker hold the
// ink inverted (0 full, 255 none), as Adobe's programs write CMYK and YCCK; inverted tells so.
void CmykRowToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width, bool inverted);

}  // namespace varnel
