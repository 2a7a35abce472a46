// A HEIF or AVIF primary grid whose tiles repeat coded data, decoded without handing the file to
// libheif: libheif decodes every tile of a grid anew (16,384 tiles of one coded picture took it
// 26 s) and its reading of the items grows with the square of their number. Each distinct tile
// is written as a one-picture file (heif_tile_file.h), decoded once by libheif as the reader
// decodes a picture, and pasted at each of its places; tiles that overhang the canvas are cut.
// The grid's own turns and mirrorings are then applied in order as libheif applies them. Grids
// with an alpha item or a crop are not taken (heif_tile_grid_walk.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "converter/picture.h"
#include "converter/picture_size.h"
#include "converter/raster_image.h"

namespace varnel {

// Decodes the primary grid of the file into image (24-bit red, green, blue), and into metadata
// its colour description (the grid's ICC profile or nclx values) and the first Exif and XMP items
// that describe it (the EXIF block's Orientation set to 1, the turn being done). False, with image
// empty, when the walk does not take the file, the canvas or a tile is beyond kMaxPixels or the
// side limits, the tiles do not cover the canvas or differ in size, or libheif refuses a tile.
bool DecodeHeifTileGrid(const std::vector<std::uint8_t>& file, RasterImage& image,
                        PictureMetadata& metadata);

// The size of the primary grid as decoded (turned by its irot), read by the walk alone; nothing
// when the walk does not take the file or the size is beyond the limits above.
std::optional<PictureSize> HeifTileGridSize(const std::uint8_t* file, std::size_t size);

}  // namespace varnel
