#include "codecs/readers/heif_extents.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codecs/readers/source_file.h"

namespace varnel {
namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// A grid may repeat the coded data of its tiles this many times (an encoder may store a tile of
// sky once for several places).
constexpr std::size_t kMaxRepeatedTiles = 1024;

// One box of an ISO media file: its type and where its payload lies.
struct Box {
    char type[4] = {};
    std::uint64_t payload = 0;  // offset of the payload
    std::uint64_t end = 0;      // offset just past the box
};

// The box whose header starts at `at` in bytes [0, limit), or nothing when it does not fit.
std::optional<Box> BoxAt(const std::uint8_t* bytes, std::uint64_t at, std::uint64_t limit) {
    if (limit < 8 || at > limit - 8) return std::nullopt;
    Box box;
    std::memcpy(box.type, bytes + at + 4, 4);
    std::uint64_t size = Be32(bytes + at);
    box.payload = at + 8;
    if (size == 1) {
        if (limit < 16 || at > limit - 16) return std::nullopt;
        size = (std::uint64_t{Be32(bytes + at + 8)} << 32) | Be32(bytes + at + 12);
        box.payload = at + 16;
    } else if (size == 0) {
        size = limit - at;
    }
    if (size < box.payload - at || size > limit - at) return std::nullopt;
    box.end = at + size;
    return box;
}

// The child of type `type` among the boxes in [from, to).
std::optional<Box> Child(const std::vector<std::uint8_t>& bytes, std::uint64_t from,
                         std::uint64_t to, const char* type) {
    for (std::uint64_t at = from; at < to;) {
        const std::optional<Box> box = BoxAt(bytes.data(), at, to);
        if (!box) return std::nullopt;
        if (std::memcmp(box->type, type, 4) == 0) return box;
        at = box->end;
    }
    return std::nullopt;
}

// Reads `count` bytes of the file at `offset`; false when they are not all there.
using ReadFileBytes =
    std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t count)>;

// Big-endian numbers of 1 to 8 bytes taken in turn from bytes [at, end) of a buffer.
struct Cursor {
    const std::uint8_t* bytes;
    std::uint64_t at;
    std::uint64_t end;

    bool Take(unsigned size, std::uint64_t& value) {
        if (size > 8 || end - at < size) return false;
        value = 0;
        for (unsigned i = 0; i < size; ++i) value = (value << 8) | bytes[at++];
        return true;
    }
    bool Skip(unsigned size) {
        std::uint64_t ignored = 0;
        return Take(size, ignored);
    }
};

constexpr std::uint64_t FourCc(const char (&code)[5]) {
    return (std::uint64_t{static_cast<std::uint8_t>(code[0])} << 24) |
           (std::uint64_t{static_cast<std::uint8_t>(code[1])} << 16) |
           (std::uint64_t{static_cast<std::uint8_t>(code[2])} << 8) |
           static_cast<std::uint8_t>(code[3]);
}

// An item that a decoder builds on a canvas of its own size: a grid of tiles or an overlay.
struct CanvasItem {
    std::uint64_t id = 0;
    bool overlay = false;
};

// The grid and overlay items that the "iinf" box lists; nothing when an entry cannot be read.
std::optional<std::vector<CanvasItem>> CanvasItems(const std::vector<std::uint8_t>& meta,
                                                   const Box& iinf) {
    Cursor head{meta.data(), iinf.payload, iinf.end};
    std::uint64_t version = 0;
    if (!head.Take(1, version) || !head.Skip(3) || !head.Skip(version == 0 ? 2 : 4)) {
        return std::nullopt;
    }
    std::vector<CanvasItem> items;
    for (std::uint64_t at = head.at; at < iinf.end;) {
        const std::optional<Box> box = BoxAt(meta.data(), at, iinf.end);
        if (!box) return std::nullopt;
        at = box->end;
        if (std::memcmp(box->type, "infe", 4) != 0) continue;
        Cursor entry{meta.data(), box->payload, box->end};
        std::uint64_t entryVersion = 0;
        std::uint64_t id = 0;
        std::uint64_t type = 0;
        if (!entry.Take(1, entryVersion) || !entry.Skip(3)) return std::nullopt;
        if (entryVersion < 2) continue;  // the old entries name no item type
        if (!entry.Take(entryVersion == 2 ? 2 : 4, id) || !entry.Skip(2) || !entry.Take(4, type)) {
            return std::nullopt;
        }
        if (type == FourCc("grid") || type == FourCc("iovl")) {
            items.push_back({id, type == FourCc("iovl")});
        }
    }
    return items;
}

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
        if (std::memcmp(box->type, "dimg", 4) != 0) continue;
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
        if (std::memcmp(box->type, "ispe", 4) == 0 && box->end - box->payload >= 12) {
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
        if (std::memcmp(box->type, "meta", 4) == 0) {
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
