/*
 * Maps numeric colour codes to lcms2 profiles. The primaries code picks chromaticities, the
 * transfer code picks a tone curve, and ProfileOfCodes joins the two, giving null when either is
 * unknown. IccProfileOfCodes adds a description to that profile and serialises it, but turns PQ
 * and HLG away first. Tone curves are raw lcms2 pointers that whoever asked for them must free,
 * while profiles are held by LcmsProfile.
 */
#include "pixels/colour_codes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace varnel {
namespace {

// Chromaticities x, y with luminance Y set to 1, in the form cmsCreateRGBProfile takes.
struct Primaries {
    cmsCIExyY red, green, blue, white;
};

constexpr cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};

std::optional<Primaries> PrimariesOf(std::uint16_t code) {
    switch (code) {
        case 1:  // BT.709, sRGB
        case 2:  // unspecified: taken as BT.709
            return Primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}, kD65};
        case 4:  // BT.470 System M
            return Primaries{{0.67, 0.33, 1}, {0.21, 0.71, 1}, {0.14, 0.08, 1}, {0.310, 0.316, 1}};
        case 5:  // BT.470 System B, G
            return Primaries{{0.64, 0.33, 1}, {0.29, 0.60, 1}, {0.15, 0.06, 1}, kD65};
        case 6:  // BT.601
        case 7:  // SMPTE 240M
            return Primaries{{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}, kD65};
        case 9:  // BT.2020, BT.2100
            return Primaries{{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}, kD65};
        case 11:  // SMPTE RP 431-2 (DCI-P3, its own white)
            return Primaries{
                {0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}, {0.314, 0.351, 1}};
        case 12:  // SMPTE EG 432-1 (Display P3)
            return Primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}, kD65};
        default:
            return std::nullopt;
    }
}

// Codes 6, 14 and 15 (BT.601 and BT.2020) define the same curve as BT.709's code 1.
bool Bt709Curve(std::uint16_t transfer) {
    return transfer == 1 || transfer == 6 || transfer == 14 || transfer == 15;
}

// Relative display light of a PQ signal, 203 cd/m2 as 1.
double FromPq(double signal) {
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(signal, 1 / m2);
    // At signal 0, p - c1 is negative, and a fractional power of it would be NaN, hence the max.
    // For signals 0..1 the divisor stays positive: at p = 1 it is 21/128, about 0.164.
    const double light = std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
    return light * 10000 / 203;
}

// Relative display light of an HLG signal on a 1000 cd/m2 display (system gamma 1.2, taken per
// channel), 203 cd/m2 as 1.
double FromHlg(double signal) {
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    // The branches meet at signal 0.5, where both give 1/12.
    const double scene =
        signal <= 0.5 ? signal * signal / 3 : (std::exp((signal - c) / a) + b) / 12;
    // Signal 0.75 gives scene light of about 0.265 and comes out at about 1, the reference white;
    // signal 1 gives 1000 / 203, about 4.93.
    return std::pow(scene, 1.2) * 1000 / 203;
}

// Samples the function at 4096 even steps. The caller frees the curve.
cmsToneCurve* TabulatedCurve(double (*light)(double)) {
    constexpr int kPoints = 4096;
    std::vector<cmsFloat32Number> values(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        // Dividing by kPoints - 1 puts the last entry exactly at signal 1. The clamp clips light
        // above reference white: PQ's peak of about 49.3 becomes 1.
        values[i] = static_cast<cmsFloat32Number>(
            std::clamp(light(static_cast<double>(i) / (kPoints - 1)), 0.0, 1.0));
    }
    return cmsBuildTabulatedToneCurveFloat(nullptr, kPoints, values.data());
}

// Null for a transfer code without a curve here; otherwise the caller owns the result.
cmsToneCurve* CurveOf(std::uint16_t transfer) {
    // BT.709's curve (and an unspecified one) is shown as sRGB's, as screens show such pictures:
    // only the primaries change them.
    if (Bt709Curve(transfer) || transfer == 2) transfer = 13;
    switch (transfer) {
        case 13: {
            // lcms2's type 4 takes g, a, b, c, d: (aX + b)^g from d upwards, cX below it. At
            // 0.04045 both pieces give about 0.0031.
            const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
            return cmsBuildParametricToneCurve(nullptr, 4, p);
        }
        case 4:
            return cmsBuildGamma(nullptr, 2.2);
        case 5:
            return cmsBuildGamma(nullptr, 2.8);
        case 8:
            return cmsBuildGamma(nullptr, 1.0);
        case 16:
            return TabulatedCurve(&FromPq);
        case 18:
            return TabulatedCurve(&FromHlg);
        default:
            return nullptr;
    }
}

// The names of the primaries and the curve ProfileOfCodes knows, for a profile's description.
const char* PrimariesName(std::uint16_t code) {
    switch (code) {
        case 1:
        case 2:
            return "BT.709";
        case 4:
            return "BT.470 System M";
        case 5:
            return "BT.470 System B, G";
        case 6:
            return "BT.601";
        case 7:
            return "SMPTE 240M";
        case 9:
            return "BT.2020";
        case 11:
            return "DCI-P3";
        case 12:
            return "Display P3";
        default:
            return "";
    }
}

// The default stands for the sRGB curve and the codes shown as it. Unknown codes, PQ and HLG have
// been turned away before this is called, so a curve added to CurveOf needs its own case here, or
// its profile would be misnamed.
const char* CurveName(std::uint16_t transfer) {
    switch (transfer) {
        case 4:
            return "gamma 2.2";
        case 5:
            return "gamma 2.8";
        case 8:
            return "linear";
        default:
            return "sRGB curve";
    }
}

}  // namespace

// Only primaries and transfer are compared; the other codes do not affect the answer.
bool CodesAreSrgb(const ColourCodes& codes) {
    return (codes.primaries == 1 || codes.primaries == 2) &&
           (codes.transfer == 13 || codes.transfer == 2 || Bt709Curve(codes.transfer));
}

LcmsProfile ProfileOfCodes(const ColourCodes& codes) {
    const std::optional<Primaries> primaries = PrimariesOf(codes.primaries);
    cmsToneCurve* curve = CurveOf(codes.transfer);
    // Either half can fail alone, so a curve built for unknown primaries is freed here.
    if (!primaries || curve == nullptr) {
        if (curve != nullptr) cmsFreeToneCurve(curve);
        return nullptr;
    }
    const cmsCIExyYTRIPLE triple = {primaries->red, primaries->green, primaries->blue};
    // One curve serves all three channels. The profile keeps its own copy, so the curve is freed
    // once afterwards, whether or not the profile was made.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    LcmsProfile profile(cmsCreateRGBProfile(&primaries->white, &triple, curves));
    cmsFreeToneCurve(curve);
    return profile;
}

bool CodesAreHdr(const ColourCodes& codes) {
    return codes.transfer == 16 || codes.transfer == 18;
}

std::vector<std::uint8_t> IccProfileOfCodes(const ColourCodes& codes) {
    if (CodesAreHdr(codes)) return {};
    const LcmsProfile profile = ProfileOfCodes(codes);
    if (profile == nullptr) return {};
    const std::string description = std::string(PrimariesName(codes.primaries)) + ", " +
                                    CurveName(codes.transfer) + " (from the colour codes)";
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    // Stops at the first step that fails. Writing the tag copies the text, so it can be freed
    // straight after.
    const bool described = text != nullptr &&
                           cmsMLUsetASCII(text, "en", "US", description.c_str()) &&
                           cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, text);
    if (text != nullptr) cmsMLUfree(text);
    cmsUInt32Number size = 0;
    // With a null buffer lcms2 reports the size needed; the second call fills a buffer of that
    // size. A profile that could not be given its description is not returned.
    if (!described || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) return {};
    std::vector<std::uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) return {};
    bytes.resize(size);
    return bytes;
}

}  // namespace varnel
