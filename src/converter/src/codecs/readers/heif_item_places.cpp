#include "codecs/readers/heif_item_places.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace varnel {

// The places of the items in `wanted`, read in one pass over the "iloc" box. Every count is held
// to the bytes left in the box: an entry that cannot be there ends the walk, and extents whose
// fields take no bytes (all offset 0 and length 0, the same place) count once. Nothing when the
// box's head cannot be read.
std::optional<std::unordered_map<std::uint64_t, ItemPlace>> ItemPlaces(
    const std::vector<std::uint8_t>& meta, const Box& iloc,
    const std::unordered_set<std::uint64_t>& wanted) {
    Cursor c{meta.data(), iloc.payload, iloc.end};
    std::uint64_t version = 0;
    std::uint64_t sizes = 0;
    std::uint64_t moreSizes = 0;
    std::uint64_t count = 0;
    if (!c.Take(1, version) || !c.Skip(3) || !c.Take(1, sizes) || !c.Take(1, moreSizes) ||
        !c.Take(version < 2 ? 2 : 4, count)) {
        return std::nullopt;
    }
    const unsigned offsetSize = static_cast<unsigned>(sizes >> 4);
    const unsigned lengthSize = static_cast<unsigned>(sizes & 15);
    const unsigned baseSize = static_cast<unsigned>(moreSizes >> 4);
    const unsigned indexSize = version == 0 ? 0 : static_cast<unsigned>(moreSizes & 15);
    const std::uint64_t extentBytes = std::uint64_t{indexSize} + offsetSize + lengthSize;
    std::unordered_map<std::uint64_t, ItemPlace> places;
    // Each entry takes at least its item ID's bytes, so the walk ends within the box.
    for (std::uint64_t item = 0; item < count; ++item) {
        std::uint64_t itemId = 0;
        std::uint64_t method = 0;
        std::uint64_t base = 0;
        std::uint64_t extents = 0;
        if (!c.Take(version < 2 ? 2 : 4, itemId) || (version > 0 && !c.Take(2, method)) ||
            !c.Skip(2) || !c.Take(baseSize, base) || !c.Take(2, extents)) {
            break;
        }
        if (extentBytes == 0) {
            extents = std::min<std::uint64_t>(extents, 1);
        } else if (extents > (c.end - c.at) / extentBytes) {
            break;
        }
        bool keep = wanted.count(itemId) != 0 && places.count(itemId) == 0;
        ItemPlace place;
        place.method = method & 15;
        for (std::uint64_t e = 0; e < extents; ++e) {
            std::uint64_t offset = 0;
            std::uint64_t length = 0;
            c.Skip(indexSize);  // the count was held to the bytes left: these are there
            c.Take(offsetSize, offset);
            c.Take(lengthSize, length);
            if (offset > UINT64_MAX - base) keep = false;
            if (keep) place.extents.push_back({offset + base, length});
        }
        if (keep) places.emplace(itemId, std::move(place));
    }
    return places;
}

// Up to `want` bytes from the start of an item's data; the number of bytes read, or nothing when
// its data is not all there.
std::optional<std::size_t> ItemHead(const ItemPlace& place, const std::vector<std::uint8_t>& meta,
                                    const std::optional<Box>& idat, const ReadFileBytes& read,
                                    std::uint8_t* out, std::size_t want) {
    std::size_t got = 0;
    for (const ItemPlace::Extent& extent : place.extents) {
        if (got == want) break;
        const std::size_t take = static_cast<std::size_t>(
            extent.length == 0 ? want - got : std::min<std::uint64_t>(extent.length, want - got));
        if (place.method == 0) {
            if (!read(extent.offset, out + got, take)) return std::nullopt;
        } else if (place.method == 1 && idat && extent.offset <= idat->end - idat->payload &&
                   take <= idat->end - idat->payload - extent.offset) {
            std::memcpy(out + got, meta.data() + idat->payload + extent.offset, take);
        } else {
            return std::nullopt;
        }
        got += take;
    }
    return got;
}

}  // namespace varnel
