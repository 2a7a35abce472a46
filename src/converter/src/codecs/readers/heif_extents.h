// The sizes the items of a HEIF or AVIF file claim, read by a walk of its boxes bounded by the
// bytes left, before libheif sees the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "converter/picture_size.h"

namespace varnel {

// The sizes that the items of a HEIF file claim (their image spatial extents, "ispe", and the
// canvases that grid and overlay items ask for): the largest by area, and the widest and tallest
// of all; and whether a grid repeats its tiles' coded data more than 1,024 times (tiles that are
// one item, or whose data lies in the same place).
struct HeifExtents {
    PictureSize largest;
    std::uint32_t widest = 0;
    std::uint32_t tallest = 0;
    bool sharedTiles = false;
};

// The extents claimed in the "meta" box of a HEIF or AVIF file held in memory; nothing when its
// boxes cannot be walked, it claims none, or a grid or overlay's canvas cannot be read.
std::optional<HeifExtents> HeifItemExtents(const std::uint8_t* file, std::size_t size);

}  // namespace varnel
