/*
 * Reads a resize request from text, works out the size it gives a picture and resamples the
 * picture to it. Each limit in the request becomes a fraction of the current size, and the
 * smallest fraction scales both sides, which keeps the proportions up to rounding. ResizePicture
 * hands the resulting size to ResamplePicture, which replaces the image only once the new one is
 * complete.
 */
#include "converter/resize.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "converter/picture.h"
#include "pixels/resample.h"

namespace varnel {
namespace {

// A whole number 1..kMaxResizeNumber written in decimal digits alone.
bool ParseSide(const std::string& text, int& value) {
    // Eight digits at most keep number below 100 million, so the int cannot overflow before the
    // range check.
    if (text.empty() || text.size() > 8) return false;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > kMaxResizeNumber) return false;
    value = number;
    return true;
}

// A scale factor num/den; both fit in 32 bits, so their cross products fit in 64.
struct Factor {
    std::uint64_t num = 1;
    std::uint64_t den = 1;

    bool operator<(const Factor& other) const { return num * other.den < other.num * den; }
};

// side x factor, to the nearest whole pixel (halves up), 1..INT_MAX. side and num are below
// 2^31, so 2 x side x num + den stays below 2^64.
int Scaled(int side, const Factor& f) {
    // Adding half the divisor rounds: side 3 at 1/2 gives (6 + 2) / 4 = 2. Side 1 at 1/10 gives 12
    // / 20 = 0, which the clamp raises to 1.
    const std::uint64_t scaled =
        (2 * static_cast<std::uint64_t>(side) * f.num + f.den) / (2 * f.den);
    return static_cast<int>(std::clamp<std::uint64_t>(scaled, 1, INT_MAX));
}

}  // namespace

// Accepts "800", "800x600", "x600" and "50%"; "800x" fails because the height is empty. spec is
// written only after the whole text has parsed.
bool ParseResizeSpec(const std::string& text, ResizeSpec& spec) {
    int width = 0;
    int height = 0;
    int percent = 0;
    const std::size_t x = text.find_first_of("xX");
    if (!text.empty() && text.back() == '%') {
        if (!ParseSide(text.substr(0, text.size() - 1), percent)) return false;
    } else if (x == std::string::npos) {
        if (!ParseSide(text, width)) return false;
    } else {
        if (x > 0 && !ParseSide(text.substr(0, x), width)) return false;
        if (!ParseSide(text.substr(x + 1), height)) return false;
    }
    spec.width = width;
    spec.height = height;
    spec.percent = percent;
    return true;
}

ResizedSize ResizedSizeOf(const ResizeSpec& spec, int width, int height) {
    const ResizedSize same{width, height};
    if (!spec.active() || width < 1 || height < 1) return same;
    // Larger than any limit below can be, so the first positive one replaces it.
    Factor factor{UINT32_MAX, 1};
    const auto limit = [&factor](int num, int den) {
        if (num > 0)
            factor = std::min(
                factor, Factor{static_cast<std::uint64_t>(num), static_cast<std::uint64_t>(den)});
    };
    // 4000 x 3000 limited to 800 x 800 compares 800/4000 with 800/3000; the first is smaller and
    // gives 800 x 600.
    limit(spec.width, width);
    limit(spec.height, height);
    limit(spec.percent, 100);
    limit(spec.longEdge, std::max(width, height));
    if (!spec.enlarge && factor.den < factor.num) return same;
    return {Scaled(width, factor), Scaled(height, factor)};
}

bool ResizePicture(Picture& picture, const ResizeSpec& spec) {
    const ResizedSize size = ResizedSizeOf(spec, picture.image.width(), picture.image.height());
    return ResamplePicture(picture, size.width, size.height);
}

bool ResamplePicture(Picture& picture, int width, int height) {
    RasterImage& image = picture.image;
    if (image.empty() || (width == image.width() && height == image.height())) return true;
    RasterImage colours;
    const RasterImage* source = &image;
    // Palette indices cannot be averaged, since the index between two others may name an unrelated
    // colour, so the pixels become 24-bit colours first.
    if (image.paletteCount() > 0) {
        if (!ConvertDepth(image, colours, 24)) return false;
        source = &colours;
    }
    RasterImage resized;
    if (!ResampleImage(*source, resized, width, height, picture.hasAlpha)) return false;
    image = std::move(resized);
    return true;
}

}  // namespace varnel
