#include "pixels/to_srgb.h"

#include <cstring>
#include <vector>

#include "pixels/colour_codes.h"
#include "pixels/lcms_handles.h"
#include "tags/icc_space.h"

namespace varnel {
namespace {

using Profile = LcmsProfile;
using Transform = LcmsTransform;

// Photographs are brought into sRGB by the perceptual intent; for the matrix-and-curve profiles
// of cameras and phones lcms2 treats it as relative colorimetric.
constexpr cmsUInt32Number kIntent = INTENT_PERCEPTUAL;

// sRGB's own tone curve, for grey pictures: a grey profile with it and sRGB's white.
Profile SrgbGreyProfile() {
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    if (curve == nullptr) return nullptr;
    Profile profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return profile;
}

// Pushes the bytes of rows through the transform, one row at a time through a scratch row.
void TransformRows(RasterImage& image, void* transform) {
    std::vector<std::uint8_t> row(image.rowBytes());
    for (int y = 0; y < image.height(); ++y) {
        cmsDoTransform(transform, image.Row(y), row.data(),
                       static_cast<cmsUInt32Number>(image.width()));
        std::memcpy(image.Row(y), row.data(), row.size());
    }
}

void TransformPalette(std::vector<PaletteEntry>& palette, void* transform) {
    for (PaletteEntry& entry : palette) {
        const std::uint8_t in[3] = {entry.red, entry.green, entry.blue};
        std::uint8_t out[3] = {};
        cmsDoTransform(transform, in, out, 1);
        entry.red = out[0];
        entry.green = out[1];
        entry.blue = out[2];
    }
}

// The profile that describes the picture's pixels: its ICC profile (moved out of the picture),
// else its colour codes; null when neither describes them or they are sRGB already.
Profile SourceProfile(Picture& picture, bool grey) {
    std::vector<std::uint8_t> icc = std::move(picture.metadata.icc);
    picture.metadata.icc.clear();
    if (!icc.empty()) {
        // A profile that does not describe these pixels, or that lcms2 cannot read, is set
        // aside.
        if (IccColourSpace(icc) != (grey ? kIccGrey : kIccRgb)) return nullptr;
        return OpenIccProfile(icc);
    }
    const ColourCodes& codes = picture.metadata.cicp;
    if (grey || !codes.specified() || CodesAreSrgb(codes)) return nullptr;
    return ProfileOfCodes(codes);
}

}  // namespace

bool ConvertToSrgb(Picture& picture) {
    RasterImage& image = picture.image;
    const bool grey = image.bitsPerPixel() == 8 && image.paletteCount() == 0;
    const Profile source = SourceProfile(picture, grey);
    if (source == nullptr) return true;  // the pixels stay as they are
    Profile target(grey ? SrgbGreyProfile() : Profile(cmsCreate_sRGBProfile()));
    if (target == nullptr) return false;

    cmsUInt32Number format = TYPE_RGB_8;
    cmsUInt32Number flags = 0;
    if (grey) format = TYPE_GRAY_8;
    if (image.bitsPerPixel() == 32) {
        format = TYPE_ARGB_8;
        flags = cmsFLAGS_COPY_ALPHA;
    }
    Transform transform(
        cmsCreateTransform(source.get(), format, target.get(), format, kIntent, flags));
    if (transform == nullptr) return true;
    if (image.paletteCount() > 0) {
        TransformPalette(image.palette(), transform.get());
    } else {
        TransformRows(image, transform.get());
    }
    picture.metadata.cicp = kSrgbCodes;
    return true;
}

}  // namespace varnel
