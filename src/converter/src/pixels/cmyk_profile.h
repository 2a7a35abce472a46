// CMYK samples to sRGB through the picture's own CMYK profile, by lcms2 with the perceptual
// intent and no further options, as lcms2's own tools apply a file's embedded profile.
#pragma once

#include <cstdint>
#include <vector>

#include "pixels/lcms_handles.h"

namespace varnel {

class CmykProfileTransform {
  public:
    // icc: the file's profile; only a usable CMYK profile (IccProfileUsable) gives a transform.
    // inverted: the samples hold 255 - ink, as in Adobe's CMYK and YCCK JPEG files.
    CmykProfileTransform(const std::vector<std::uint8_t>& icc, bool inverted);

    // Whether the profile gave a transform; without one Row must not be called.
    explicit operator bool() const { return transform_ != nullptr; }

    // One row of width CMYK pixels (4 bytes each) to red, green, blue (3 bytes each).
    void Row(const std::uint8_t* cmyk, std::uint8_t* rgb, int width) const;

  private:
    LcmsTransform transform_;
};

}  // namespace varnel
