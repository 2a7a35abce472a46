// Owners of lcms2's profiles and transforms.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace varnel {

struct LcmsProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileCloser>;

struct LcmsTransformCloser {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using LcmsTransform = std::unique_ptr<void, LcmsTransformCloser>;

// The profile lcms2 makes of an ICC profile's bytes; null when it cannot open them.
inline LcmsProfile OpenIccProfile(const std::vector<std::uint8_t>& icc) {
    if (icc.empty() || icc.size() > 0xFFFFFFFFu) return nullptr;
    return LcmsProfile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

}  // namespace varnel
