// Header sizes of WebP and HEIF/AVIF files, for ReadPictureSize (picture_size.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "converter/picture_size.h"

namespace varnel {

// WebP: the canvas of an extended file (VP8X), else the frame of its lossy (VP8) or lossless (VP8L)
// bitstream, from the first 30 bytes of the file. Nothing for other files or other first chunks.
std::optional<PictureSize> WebpSize(const std::uint8_t* head, std::size_t size);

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

// HEIF and AVIF (brands as the reader takes them): the largest size claimed in the file's "meta"
// box, by an "ispe" (image spatial extent) property or a grid or overlay's canvas, which is the
// primary picture's (a grid's tiles and the thumbnails are smaller). Reads the top-level box
// headers, the meta box and the first bytes of each grid or overlay's data.
std::optional<PictureSize> HeifSize(std::FILE* file, const std::uint8_t* head, std::size_t size);

}  // namespace varnel
