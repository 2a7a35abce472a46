// The description of a HEIF or AVIF file's primary grid read by a walk of its boxes, bounded by
// the bytes left in each, for decoding a grid whose tiles repeat coded data one distinct tile at
// a time (heif_tile_grid.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/readers/heif_item_places.h"

namespace varnel {

// A property box in the file's "ipco" box, as its bytes lie in the file (header included).
struct HeifPropertyBox {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    char type[4] = {};
};

// One distinct tile: its coded data's place, its item type and its properties (in association
// order; essential marks those the item requires a decoder to understand).
struct HeifGridTile {
    char itemType[4] = {};
    ItemPlace place;
    std::vector<std::size_t> properties;  // indices into HeifTileGrid::properties
    std::vector<bool> essential;
    std::uint32_t width = 0;  // its ispe; 0 when it has none
    std::uint32_t height = 0;
};

// A geometric transformation of the grid item, in the order its properties give: irot turns the
// picture anticlockwise by quarter turns; imir mirrors it about the axis it names.
struct HeifTransform {
    bool mirror = false;
    unsigned value = 0;  // irot: quarter turns (0..3); imir: its axis bit
};

struct HeifTileGrid {
    std::uint64_t ftypStart = 0;  // the source's ftyp box, as it lies in the file
    std::uint64_t ftypSize = 0;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint32_t width = 0;  // the canvas, before the transformations
    std::uint32_t height = 0;
    std::vector<HeifPropertyBox> properties;  // every box of ipco, in order
    std::vector<HeifGridTile> distinct;       // the distinct tiles
    std::vector<std::size_t> tiles;           // per place, row by row: index into distinct
    std::vector<HeifTransform> transforms;
    std::vector<std::size_t> colour;  // the grid item's colr properties
    std::optional<ItemPlace> exif;    // the first Exif item that describes the grid
    std::optional<ItemPlace> xmp;     // the first XMP item (mime, application/rdf+xml) that does
    std::uint64_t idatPayload = 0;    // the idat box's payload in the file (method 1 data)
    std::uint64_t idatSize = 0;
};

// The primary grid of the HEIF or AVIF file held in memory. Nothing when the primary item is not
// a grid, the walk meets a box or entry that is not all there, a tile or the grid's description
// is missing, the tile count is not rows x columns, or the grid has what this walk does not take:
// an alpha item, a crop (clap), or tiles that carry transformations of their own.
std::optional<HeifTileGrid> WalkHeifTileGrid(const std::uint8_t* file, std::size_t size);

// The bytes of an item's data gathered from its extents; nothing when they are not all in the
// file (or its idat box), or they come to more than `limit` bytes.
std::optional<std::vector<std::uint8_t>> HeifItemData(const HeifTileGrid& grid,
                                                      const ItemPlace& place,
                                                      const std::uint8_t* file, std::size_t size,
                                                      std::size_t limit);

}  // namespace varnel
