#include "codecs/readers/heif_extents.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codecs/readers/heif_boxes.h"
#include "codecs/readers/heif_item_places.h"
#include "codecs/readers/source_file.h"

namespace varnel {
namespace {

// A grid may repeat the coded data of its tiles this many times (an encoder may store a tile of
// sky once for several places).
constexpr std::size_t kMaxRepeatedTiles = 1024;

// An item that a decoder builds on a canvas of its own size: a grid of tiles or an overlay.
struct CanvasItem {
    std::uint64_t id = 0;
    bool overlay = false;
};

// The grid and overlay items that the "iinf" box lists; nothing when an entry cannot be read.
std::optional<std::vector<CanvasItem>> CanvasItems(const std::vector<std::uint8_t>& meta,
                                                   const Box& iinf) {
    std::vector<CanvasItem> items;
    const bool read =
        ForEachItemEntry(meta, iinf, [&](std::uint64_t id, std::uint64_t type, Cursor&) {
            if (type == FourCc("grid") || type == FourCc("iovl")) {
                items.push_back({id, type == FourCc("iovl")});
            }
            return true;
        });
    if (!read) return std::nullopt;
    return items;
}

// The tiles of each grid item in `grids`: its "dimg" references in the "iref" box, in order.
// Every count is held to the bytes left in its box.
std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> GridTiles(
    const std::vector<std::uint8_t>& meta, const Box& iref,
    const std::unordered_set<std::uint64_t>& grids) {
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> tiles;
    Cursor head{meta.data(), iref.payload, iref.end};
    std::uint64_t version = 0;
    if (!head.Take(1, version) || !head.Skip(3)) return tiles;
    const unsigned idSize = version == 0 ? 2 : 4;
    for (std::uint64_t at = head.at; at < iref.end;) {
        const std::optional<Box> box = BoxAt(meta.data(), at, iref.end);
        if (!box) break;
        at = box->end;
        if (!box->Is("dimg")) continue;
        Cursor c{meta.data(), box->payload, box->end};
        std::uint64_t from = 0;
        std::uint64_t count = 0;
        if (!c.Take(idSize, from) || !c.Take(2, count) || count > (c.end - c.at) / idSize ||
            grids.count(from) == 0 || tiles.count(from) != 0) {
            continue;
        }
        std::vector<std::uint64_t>& inputs = tiles[from];
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t to = 0;
            c.Take(idSize, to);  // the count was held to the bytes left: these are there
            inputs.push_back(to);
        }
    }
    return tiles;
}

// True when more than kMaxRepeatedTiles of a grid's tiles repeat another of its tiles: the same
// item, or an item whose data lies in the same place. A decoder decodes each tile anew, so a small
// file could ask for thousands of decodes of one coded picture.
bool SharesCodedData(const std::vector<std::uint64_t>& tiles,
                     const std::unordered_map<std::uint64_t, ItemPlace>& places) {
    std::set<std::vector<std::uint64_t>> seen;
    std::size_t repeated = 0;
    for (const std::uint64_t tile : tiles) {
        std::vector<std::uint64_t> key{UINT64_MAX, tile};  // no place known: the item alone
        if (const auto place = places.find(tile); place != places.end()) {
            key = {place->second.method};
            for (const ItemPlace::Extent& extent : place->second.extents) {
                key.push_back(extent.offset);
                key.push_back(extent.length);
            }
        }
        if (!seen.insert(std::move(key)).second && ++repeated > kMaxRepeatedTiles) return true;
    }
    return false;
}

// The size of the canvas that a grid or overlay item's data asks for.
std::optional<PictureSize> CanvasSize(const std::uint8_t* data, std::size_t size, bool overlay) {
    Cursor c{data, 0, size};
    std::uint64_t flags = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // version and flags, then the grid's rows and columns or the overlay's four fill values
    if (!c.Skip(1) || !c.Take(1, flags) || !c.Skip(overlay ? 8 : 2)) return std::nullopt;
    const unsigned side = (flags & 1) != 0 ? 4 : 2;
    if (!c.Take(side, width) || !c.Take(side, height)) return std::nullopt;
    return PictureSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

void Include(HeifExtents& extents, const PictureSize& extent) {
    if (std::uint64_t{extent.width} * extent.height >
        std::uint64_t{extents.largest.width} * extents.largest.height) {
        extents.largest = extent;
    }
    extents.widest = std::max(extents.widest, extent.width);
    extents.tallest = std::max(extents.tallest, extent.height);
}

// The sizes a meta box's payload claims: each "ispe" property, and the canvas of each grid and
// overlay item (read through `read` when it lies outside the meta box). Nothing when it claims no
// size, or when a grid or overlay's size cannot be read.
std::optional<HeifExtents> ClaimedExtents(const std::vector<std::uint8_t>& meta,
                                          const ReadFileBytes& read) {
    if (meta.size() < 4) return std::nullopt;
    const std::uint64_t end = meta.size();
    const std::optional<Box> iprp = Child(meta, 4, end, "iprp");  // after version and flags
    const std::optional<Box> ipco =
        iprp ? Child(meta, iprp->payload, iprp->end, "ipco") : std::nullopt;
    if (!ipco) return std::nullopt;
    HeifExtents extents;
    for (std::uint64_t at = ipco->payload; at < ipco->end;) {
        const std::optional<Box> box = BoxAt(meta.data(), at, ipco->end);
        if (!box) break;
        if (box->Is("ispe") && box->end - box->payload >= 12) {
            const std::uint8_t* p = meta.data() + box->payload + 4;  // after version and flags
            Include(extents, PictureSize{Be32(p), Be32(p + 4)});
        }
        at = box->end;
    }
    if (extents.largest.width == 0 || extents.largest.height == 0) return std::nullopt;
    // A decoder takes a grid or overlay's canvas at the size its data asks for, whatever its ispe
    // says.
    const std::optional<Box> iinf = Child(meta, 4, end, "iinf");
    if (!iinf) return extents;
    const std::optional<std::vector<CanvasItem>> canvases = CanvasItems(meta, *iinf);
    if (!canvases) return std::nullopt;
    if (canvases->empty()) return extents;
    const std::optional<Box> iloc = Child(meta, 4, end, "iloc");
    if (!iloc) return std::nullopt;
    const std::optional<Box> idat = Child(meta, 4, end, "idat");
    std::unordered_set<std::uint64_t> wanted;
    std::unordered_set<std::uint64_t> grids;
    for (const CanvasItem& item : *canvases) {
        wanted.insert(item.id);
        if (!item.overlay) grids.insert(item.id);
    }
    const std::optional<Box> iref = Child(meta, 4, end, "iref");
    const std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> tiles =
        iref ? GridTiles(meta, *iref, grids)
             : std::unordered_map<std::uint64_t, std::vector<std::uint64_t>>{};
    for (const auto& [grid, inputs] : tiles) wanted.insert(inputs.begin(), inputs.end());
    const auto places = ItemPlaces(meta, *iloc, wanted);
    if (!places) return std::nullopt;
    for (const auto& [grid, inputs] : tiles) {
        extents.sharedTiles = extents.sharedTiles || SharesCodedData(inputs, *places);
    }
    for (const CanvasItem& item : *canvases) {
        std::uint8_t data[18];
        const auto place = places->find(item.id);
        const std::optional<std::size_t> got =
            place == places->end() ? std::nullopt
                                   : ItemHead(place->second, meta, idat, read, data, sizeof data);
        const std::optional<PictureSize> canvas =
            got ? CanvasSize(data, *got, item.overlay) : std::nullopt;
        if (!canvas) return std::nullopt;
        Include(extents, *canvas);
    }
    return extents;
}

}  // namespace

std::optional<HeifExtents> HeifItemExtents(const std::uint8_t* file, std::size_t size) {
    for (std::uint64_t at = 0; at < size;) {
        const std::optional<Box> box = BoxAt(file, at, size);
        if (!box) return std::nullopt;
        if (box->Is("meta")) {
            const ReadFileBytes read = [&](std::uint64_t offset, std::uint8_t* out,
                                           std::size_t count) {
                if (offset > size || count > size - offset) return false;
                std::memcpy(out, file + offset, count);
                return true;
            };
            return ClaimedExtents(std::vector<std::uint8_t>(file + box->payload, file + box->end),
                                  read);
        }
        at = box->end;
    }
    return std::nullopt;
}

}  // namespace varnel
