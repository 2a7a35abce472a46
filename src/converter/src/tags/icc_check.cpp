#include "tags/icc_check.h"

#include "pixels/lcms_handles.h"

namespace varnel {
namespace {

constexpr std::size_t kIccHeaderBytes = 128;

// The length the profile's header gives (its first four bytes, big-endian).
std::size_t DeclaredLength(const std::vector<std::uint8_t>& icc) {
    return std::size_t{icc[0]} << 24 | std::size_t{icc[1]} << 16 | std::size_t{icc[2]} << 8 |
           icc[3];
}

std::uint32_t Be32(const std::vector<std::uint8_t>& icc, std::size_t at) {
    return std::uint32_t{icc[at]} << 24 | std::uint32_t{icc[at + 1]} << 16 |
           std::uint32_t{icc[at + 2]} << 8 | icc[at + 3];
}

// The header's signature and rendering intent, and every tag of the directory within the
// profile: lcms2 passes over tags that lie outside, but readers that check profiles refuse them.
bool WellFormed(const std::vector<std::uint8_t>& icc) {
    constexpr std::uint32_t kSignature = 0x61637370;  // 'acsp'
    constexpr std::uint32_t kIntents = 4;
    if (icc.size() < kIccHeaderBytes + 4) return false;
    if (Be32(icc, 36) != kSignature || Be32(icc, 64) >= kIntents) return false;
    const std::uint64_t tags = Be32(icc, kIccHeaderBytes);
    if (tags > (icc.size() - kIccHeaderBytes - 4) / 12) return false;
    for (std::size_t i = 0; i < tags; ++i) {
        const std::size_t entry = kIccHeaderBytes + 4 + 12 * i;
        const std::uint64_t offset = Be32(icc, entry + 4);
        const std::uint64_t size = Be32(icc, entry + 8);
        if (offset < kIccHeaderBytes || offset + size > icc.size()) return false;
    }
    return true;
}

bool Usable(const std::vector<std::uint8_t>& icc) {
    return WellFormed(icc) && OpenIccProfile(icc) != nullptr;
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
