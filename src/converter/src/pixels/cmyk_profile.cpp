/*
 * Builds an lcms2 transform once from a CMYK profile, then applies it row by row; each early
 * return leaves it null, which operator bool reports.
 */
#include "pixels/cmyk_profile.h"

#include "tags/icc_check.h"
#include "tags/icc_space.h"

namespace varnel {

CmykProfileTransform::CmykProfileTransform(const std::vector<std::uint8_t>& icc, bool inverted) {
    if (IccColourSpace(icc) != kIccCmyk || !IccProfileUsable(icc)) return;
    const LcmsProfile source = OpenIccProfile(icc);
    const LcmsProfile srgb(cmsCreate_sRGBProfile());
    if (source == nullptr || srgb == nullptr) return;
    transform_.reset(cmsCreateTransform(source.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                        srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
}

void CmykProfileTransform::Row(const std::uint8_t* cmyk, std::uint8_t* rgb, int width) const {
    // A negative width cast to unsigned would ask for billions of pixels.
    if (width > 0) cmsDoTransform(transform_.get(), cmyk, rgb, static_cast<cmsUInt32Number>(width));
}

}  // namespace varnel
