// Where the "iloc" box of a HEIF or AVIF file places its items' data, read in one pass bounded
// by the bytes left in the box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codecs/readers/heif_boxes.h"

namespace varnel {

// Reads `count` bytes of the file at `offset`; false when they are not all there.
using ReadFileBytes =
    std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t count)>;

// Where the "iloc" box places one item's data: in the file (construction method 0) or in the
// "idat" box (method 1), in extents of a length each (0: to the end of the file or of the idat
// box).
struct ItemPlace {
    std::uint64_t method = 0;
    struct Extent {
        std::uint64_t offset = 0;  // the base offset added
        std::uint64_t length = 0;
    };
    std::vector<Extent> extents;
};

// The places of the items in `wanted`, read in one pass over the "iloc" box. Every count is held
// to the bytes left in the box: an entry that cannot be there ends the walk, and extents whose
// fields take no bytes (all offset 0 and length 0, the same place) count once. Nothing when the
// box's head cannot be read.
std::optional<std::unordered_map<std::uint64_t, ItemPlace>> ItemPlaces(
    const std::vector<std::uint8_t>& meta, const Box& iloc,
    const std::unordered_set<std::uint64_t>& wanted);

// Up to `want` bytes from the start of an item's data; the number of bytes read, or nothing when
// its data is not all there.
std::optional<std::size_t> ItemHead(const ItemPlace& place, const std::vector<std::uint8_t>& meta,
                                    const std::optional<Box>& idat, const ReadFileBytes& read,
                                    std::uint8_t* out, std::size_t want);

}  // namespace varnel
