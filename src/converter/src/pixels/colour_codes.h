// ICC-equivalent profiles for pictures whose colour is signalled by code points (ITU-T H.273),
// for lcms2 to bring them to sRGB.
#pragma once

#include <cstdint>
#include <vector>

#include "converter/picture.h"
#include "pixels/lcms_handles.h"

namespace varnel {

// sRGB by code points: BT.709 primaries, the sRGB curve, BT.601's matrix, full range.
inline constexpr ColourCodes kSrgbCodes = {1, 13, 6, true};

// Whether pixels with these codes are sRGB already: BT.709 (or unspecified) primaries with the
// sRGB curve, BT.709's own curve or an unspecified one.
bool CodesAreSrgb(const ColourCodes& codes);

// An RGB profile with the codes' primaries and white and their transfer as tone curve; null for
// codes it does not know. Primaries: BT.709, BT.470 M and B/G, BT.601, SMPTE 240M, BT.2020,
// DCI-P3 and Display P3. Transfer: the sRGB curve (for BT.709's, BT.601's and BT.2020's too, and
// an unspecified one, as screens show such pictures), gamma 2.2 and 2.8, linear, and the high
// dynamic range curves PQ and HLG, whose reference white (203 cd/m2, BT.2408) becomes sRGB's white
// and whose brighter values are clipped.
LcmsProfile ProfileOfCodes(const ColourCodes& codes);

// Whether the codes' transfer is one of the high dynamic range curves, PQ or HLG.
bool CodesAreHdr(const ColourCodes& codes);

// The bytes of an ICC profile (version 4, display class) that says what ProfileOfCodes says, with
// a description naming the primaries and the curve, for outputs whose format holds a profile but
// not the codes; empty for codes ProfileOfCodes does not know and for PQ and HLG, whose light
// beyond reference white such a profile cannot say.
std::vector<std::uint8_t> IccProfileOfCodes(const ColourCodes& codes);

}  // namespace varnel
