// A HEIF or AVIF file of one picture written in memory from one tile of a grid, so that libheif,
// which hands out only the file's top-level pictures, decodes that tile alone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/readers/heif_tile_grid_walk.h"

namespace varnel {

// A file of the source's ftyp box, a meta box (handler "pict", the one item as primary, its
// place, and its properties copied as they lie in the source: the tile's own, followed by the
// grid's colour properties where the tile has none) and an mdat box with `data`. Nothing when the
// source's boxes are not all there or the file would exceed 4 GiB.
std::optional<std::vector<std::uint8_t>> HeifTileFile(const HeifTileGrid& grid,
                                                      const HeifGridTile& tile,
                                                      const std::vector<std::uint8_t>& data,
                                                      const std::uint8_t* file, std::size_t size);

}  // namespace varnel
