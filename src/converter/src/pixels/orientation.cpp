#include "pixels/orientation.h"

#include <cstring>

#include "tags/exif_orientation.h"

namespace varnel {
namespace {

// How the stored pixels are turned for each orientation: the upright picture's pixel (x, y) is
// the stored pixel (x, y), or (y, x) when swapped, with x then taken from the right and y from
// the bottom as mirrorX and mirrorY say.
struct Turn {
    bool swap;
    bool mirrorX;
    bool mirrorY;
};

// Index: the EXIF value, which tells where the stored picture's first row and column belong.
constexpr Turn kTurns[9] = {
    {false, false, false},  // (unused)
    {false, false, false},  // 1 top, left: upright
    {false, true, false},   // 2 top, right: mirrored left to right
    {false, true, true},    // 3 bottom, right: turned half round
    {false, false, true},   // 4 bottom, left: mirrored top to bottom
    {true, false, false},   // 5 left, top: transposed
    {true, false, true},    // 6 right, top: to be turned a quarter clockwise
    {true, true, true},     // 7 right, bottom: transversed
    {true, true, false},    // 8 left, bottom: to be turned a quarter anticlockwise
};

bool Turned(const RasterImage& source, const Turn& turn, RasterImage& target) {
    const int width = turn.swap ? source.height() : source.width();
    const int height = turn.swap ? source.width() : source.height();
    if (!target.Allocate(width, height, source.bitsPerPixel(), source.paletteCount())) {
        return false;
    }
    target.palette() = source.palette();
    const std::size_t bytes = static_cast<std::size_t>(source.bytesPerPixel());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = target.Row(y);
        for (int x = 0; x < width; ++x, out += bytes) {
            int sx = turn.swap ? y : x;
            int sy = turn.swap ? x : y;
            if (turn.mirrorX) sx = source.width() - 1 - sx;
            if (turn.mirrorY) sy = source.height() - 1 - sy;
            std::memcpy(out, source.Row(sy) + static_cast<std::size_t>(sx) * bytes, bytes);
        }
    }
    return true;
}

}  // namespace

bool ApplyOrientation(Picture& picture) {
    const ExifOrientation found = FindExifOrientation(picture.metadata.exif);
    const int value =
        picture.orientation >= 1 && picture.orientation <= 8 ? picture.orientation : found.value;
    if (value != 1) {
        RasterImage upright;
        if (!Turned(picture.image, kTurns[value], upright)) return false;
        picture.image = std::move(upright);
    }
    ResetExifOrientation(picture.metadata.exif, found);
    if (picture.orientation != 0) picture.orientation = 1;
    return true;
}

}  // namespace varnel
