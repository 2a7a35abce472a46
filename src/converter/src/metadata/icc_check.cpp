#include "metadata/icc_check.h"

#include "lcms_handles.h"
#include "metadata/icc_space.h"

namespace varnel {
namespace {

constexpr std::size_t kIccHeaderBytes = 128;

// The length the profile's header gives (its first four bytes, big-endian).
std::size_t DeclaredLength(const std::vector<std::uint8_t>& icc) {
    return std::size_t{icc[0]} << 24 | std::size_t{icc[1]} << 16 | std::size_t{icc[2]} << 8 |
           icc[3];
}

// The pixel format a picture in this colour space is read in; 0 for spaces pictures do not use.
cmsUInt32Number InputFormat(std::uint32_t space) {
    switch (space) {
        case kIccRgb:
            return TYPE_RGB_8;
        case kIccGrey:
            return TYPE_GRAY_8;
        case kIccCmyk:
            return TYPE_CMYK_8;
        default:
            return 0;
    }
}

bool Usable(const std::vector<std::uint8_t>& icc) {
    const LcmsProfile profile = OpenIccProfile(icc);
    if (profile == nullptr) return false;
    const cmsUInt32Number format = InputFormat(IccColourSpace(icc));
    if (format == 0) return true;
    const LcmsProfile srgb(cmsCreate_sRGBProfile());
    if (srgb == nullptr) return false;
    // Unoptimised: the transform is only built, never run, so no tables are precomputed.
    const LcmsTransform transform(cmsCreateTransform(profile.get(), format, srgb.get(), TYPE_RGB_8,
                                                     INTENT_PERCEPTUAL,
                                                     cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    return transform != nullptr;
}

}  // namespace

bool IccProfileUsable(const std::vector<std::uint8_t>& icc) {
    if (icc.size() < kIccHeaderBytes) return false;
    const std::size_t length = DeclaredLength(icc);
    if (length < kIccHeaderBytes || length > icc.size()) return false;
    if (length == icc.size()) return Usable(icc);
    return Usable(
        std::vector<std::uint8_t>(icc.begin(), icc.begin() + static_cast<std::ptrdiff_t>(length)));
}

bool DropUnusableProfile(PictureMetadata& metadata) {
    if (metadata.icc.empty()) return false;
    if (!IccProfileUsable(metadata.icc)) {
        metadata.icc.clear();
        return true;
    }
    metadata.icc.resize(DeclaredLength(metadata.icc));
    return false;
}

}  // namespace varnel
