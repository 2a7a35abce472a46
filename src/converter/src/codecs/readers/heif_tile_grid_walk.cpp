/*
 * Reads the boxes of a HEIF or AVIF file without libheif and describes its primary grid: canvas,
 * distinct tiles, the tile at each place, transformations, colour properties, and where its Exif
 * and XMP items lie. WalkHeifTileGrid copies the payload of the first top-level meta box, and
 * WalkMeta resolves the primary item, then its references, then the associations and places of
 * just the items these name. Positions inside the copy count from its start, so metaPayload is
 * added to those that later index the file. HeifItemData afterwards gathers an item's bytes and
 * must be given the same file the grid was walked from.
 */
#include "codecs/readers/heif_tile_grid_walk.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace varnel {
namespace {

// An item's property associations: indices into ipco (from 0) and whether each is essential.
struct Associations {
    // The two vectors run in parallel: essential[i] belongs to properties[i].
    std::vector<std::size_t> properties;
    std::vector<bool> essential;
};

// The metadata items a picture may carry, in the order of the "iinf" box.
struct MetadataItem {
    std::uint64_t id = 0;
    bool exif = false;  // else an XMP packet
};

// The text at the cursor up to its terminating zero (or the end), the cursor moved past it.
std::string TakeText(Cursor& c) {
    std::string text;
    while (c.at < c.end && c.bytes[c.at] != 0) text.push_back(static_cast<char>(c.bytes[c.at++]));
    // Text that runs to the end without a zero leaves the cursor at the end, so a further call
    // gives an empty string.
    if (c.at < c.end) ++c.at;
    return text;
}

// Every item's type from the "iinf" box (entries of version 2 and 3 name it), and its Exif and
// XMP items; nothing when an entry cannot be read.
std::optional<std::unordered_map<std::uint64_t, std::uint64_t>> ItemTypes(
    const std::vector<std::uint8_t>& meta, const Box& iinf, std::vector<MetadataItem>& metadata) {
    std::unordered_map<std::uint64_t, std::uint64_t> types;
    const bool read =
        ForEachItemEntry(meta, iinf, [&](std::uint64_t id, std::uint64_t type, Cursor& entry) {
            // When an id occurs twice, emplace keeps the type of its first entry.
            types.emplace(id, type);
            if (type == FourCc("Exif")) metadata.push_back({id, true});
            // The content type follows the name, so the name has to be taken off the cursor before
            // the comparison.
            if (type == FourCc("mime")) {
                TakeText(entry);  // the item's name
                if (TakeText(entry) == "application/rdf+xml") metadata.push_back({id, false});
            }
            return true;
        });
    if (!read) return std::nullopt;
    return types;
}

// The references of the "iref" box that matter here: the primary grid's tiles ("dimg", the first
// such box from it), the items that are auxiliary to it ("auxl") and those that describe it
// ("cdsc"). False when a reference box is not all there.
bool GridReferences(const std::vector<std::uint8_t>& meta, const Box& iref, std::uint64_t grid,
                    std::vector<std::uint64_t>& tiles, std::vector<std::uint64_t>& auxiliary,
                    std::unordered_set<std::uint64_t>& describing) {
    Cursor head{meta.data(), iref.payload, iref.end};
    std::uint64_t version = 0;
    if (!head.Take(1, version) || !head.Skip(3)) return false;
    // Version 0 writes item ids in 2 bytes, later versions in 4; this holds for both ends of a
    // reference.
    const unsigned idSize = version == 0 ? 2 : 4;
    bool tilesFound = false;
    for (std::uint64_t at = head.at; at < iref.end;) {
        const std::optional<Box> box = BoxAt(meta.data(), at, iref.end);
        if (!box) return false;
        at = box->end;
        Cursor c{meta.data(), box->payload, box->end};
        std::uint64_t from = 0;
        std::uint64_t count = 0;
        // The count is held to whole ids: with 7 bytes left and 2-byte ids, a count of 4 is
        // refused because only 3 fit.
        if (!c.Take(idSize, from) || !c.Take(2, count) || count > c.left() / idSize) return false;
        // A first "dimg" box with no entries still counts as found; tiles then stays empty and
        // WalkMeta refuses the file.
        const bool dimg = box->Is("dimg") && from == grid && !tilesFound;
        const bool auxl = box->Is("auxl");
        const bool cdsc = box->Is("cdsc");
        tilesFound = tilesFound || dimg;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t to = 0;
            c.Take(idSize, to);  // the count was held to the bytes left: these are there
            // Repeated ids are kept, in order: the position in this list is the tile's place in
            // the grid, counted row by row.
            if (dimg) tiles.push_back(to);
            // "auxl" and "cdsc" point the other way from "dimg": the auxiliary or describing item
            // is the source and the grid the target.
            if (auxl && to == grid) auxiliary.push_back(from);
            if (cdsc && to == grid) describing.insert(from);
        }
    }
    return true;
}

// The boxes of "ipco", in order; nothing when one does not fit.
std::optional<std::vector<Box>> PropertyBoxes(const std::vector<std::uint8_t>& meta,
                                              const Box& ipco) {
    std::vector<Box> boxes;
    for (std::uint64_t at = ipco.payload; at < ipco.end;) {
        const std::optional<Box> box = BoxAt(meta.data(), at, ipco.end);
        if (!box) return std::nullopt;
        // Boxes of every type are kept, since "ipma" names a property by its position and dropping
        // one would shift the indices after it.
        boxes.push_back(*box);
        at = box->end;
    }
    return boxes;
}

// The associations of the items in `wanted` from the "ipma" box, each count held to the bytes
// left; nothing when an entry is not all there or names a property that does not exist.
std::optional<std::unordered_map<std::uint64_t, Associations>> ItemAssociations(
    const std::vector<std::uint8_t>& meta, const Box& ipma, std::size_t propertyCount,
    const std::unordered_set<std::uint64_t>& wanted) {
    Cursor c{meta.data(), ipma.payload, ipma.end};
    std::uint64_t version = 0;
    std::uint64_t flags = 0;
    std::uint64_t count = 0;
    if (!c.Take(1, version) || !c.Take(3, flags) || !c.Take(4, count)) return std::nullopt;
    const unsigned idSize = version < 1 ? 2 : 4;
    // The lowest flag bit widens each association from 1 byte to 2, leaving 15 bits instead of 7
    // for the index.
    const unsigned indexSize = (flags & 1) != 0 ? 2 : 1;
    std::unordered_map<std::uint64_t, Associations> items;
    // A huge count cannot keep this loop going: each entry takes at least 3 bytes, and the walk
    // gives up once they run out.
    for (std::uint64_t entry = 0; entry < count; ++entry) {
        std::uint64_t id = 0;
        std::uint64_t associations = 0;
        if (!c.Take(idSize, id) || !c.Take(1, associations) ||
            associations > c.left() / indexSize) {
            return std::nullopt;
        }
        // Entries of unwanted items are still parsed, to bring the cursor to the next entry. For
        // an item listed twice the first entry stands.
        const bool keep = wanted.count(id) != 0 && items.count(id) == 0;
        Associations found;
        for (std::uint64_t i = 0; i < associations; ++i) {
            std::uint64_t value = 0;
            c.Take(indexSize, value);  // the count was held to the bytes left: these are there
            const std::uint64_t essentialBit = indexSize == 2 ? 0x8000 : 0x80;
            // The top bit marks the property as essential and the rest is an index from 1: the
            // byte 0x83 is property 3, essential, stored as index 2.
            const std::uint64_t index = value & (essentialBit - 1);
            if (index == 0) continue;  // no property
            // This bound lets IsAlphaAuxiliary, ReadGridProperties and ReadTiles index the boxes
            // without checking again.
            if (index > propertyCount) return std::nullopt;
            found.properties.push_back(static_cast<std::size_t>(index - 1));
            found.essential.push_back((value & essentialBit) != 0);
        }
        if (keep) items.emplace(id, std::move(found));
    }
    return items;
}

// The rows, columns and canvas of a grid item's description.
bool ReadGridDescription(const std::uint8_t* data, std::size_t size, HeifTileGrid& grid) {
    Cursor c{data, 0, size};
    std::uint64_t flags = 0;
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    if (!c.Skip(1) || !c.Take(1, flags) || !c.Take(1, rows) || !c.Take(1, columns)) return false;
    // Both sides take 2 or 4 bytes, so the description is 8 or 12 bytes long.
    const unsigned side = (flags & 1) != 0 ? 4 : 2;
    if (!c.Take(side, width) || !c.Take(side, height)) return false;
    // Rows and columns are stored less one: a byte of 0 means one row, 255 means 256.
    grid.rows = static_cast<std::uint32_t>(rows + 1);
    grid.columns = static_cast<std::uint32_t>(columns + 1);
    grid.width = static_cast<std::uint32_t>(width);
    grid.height = static_cast<std::uint32_t>(height);
    return true;
}

// The payload of a property box after its version and flags.
std::string FullBoxText(const std::vector<std::uint8_t>& meta, const Box& box) {
    if (box.end - box.payload < 4) return {};
    const auto* text = reinterpret_cast<const char*>(meta.data() + box.payload + 4);
    const auto size = static_cast<std::size_t>(box.end - box.payload - 4);
    // strnlen stops at the end of the box when the text has no terminating zero.
    return std::string(text, strnlen(text, size));
}

bool IsAlphaAuxiliary(const std::vector<std::uint8_t>& meta, const std::vector<Box>& boxes,
                      const Associations& item) {
    // The first "auxC" property decides; an item without one is not taken for alpha.
    for (const std::size_t index : item.properties) {
        if (!boxes[index].Is("auxC")) continue;
        const std::string type = FullBoxText(meta, boxes[index]);
        return type == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha" ||
               type == "urn:mpeg:hevc:2015:auxid:1" || type == "urn:mpeg:avc:2015:auxid:1";
    }
    return false;
}

// The grid item's transformations and colour properties; false for a crop.
bool ReadGridProperties(const std::vector<std::uint8_t>& meta, const std::vector<Box>& boxes,
                        const Associations& item, HeifTileGrid& grid) {
    for (const std::size_t index : item.properties) {
        const Box& box = boxes[index];
        if (box.Is("clap")) return false;
        if (box.Is("colr")) grid.colour.push_back(index);
        if (box.Is("irot") || box.Is("imir")) {
            // An empty box has no byte to read, and the byte after it would belong to something
            // else.
            if (box.end == box.payload) return false;
            const std::uint8_t value = meta[box.payload];
            // The order of the associations is kept because DecodeHeifTileGrid applies the
            // transformations one by one, and a turn followed by a mirroring differs from the
            // reverse. A turn keeps two bits (0 to 3 quarter turns), a mirroring one bit for its
            // axis.
            grid.transforms.push_back(
                {box.Is("imir"), static_cast<unsigned>(box.Is("imir") ? value & 1 : value & 3)});
        }
    }
    return true;
}

// The distinct tiles and each place's tile; false when a tile has no type, place or properties,
// or carries a transformation.
bool ReadTiles(const std::vector<std::uint8_t>& meta, const std::vector<Box>& boxes,
               const std::vector<std::uint64_t>& tileIds,
               const std::unordered_map<std::uint64_t, std::uint64_t>& types,
               const std::unordered_map<std::uint64_t, Associations>& associations,
               const std::unordered_map<std::uint64_t, ItemPlace>& places, HeifTileGrid& grid) {
    // Maps a tile's key to its index in grid.distinct.
    std::map<std::vector<std::uint64_t>, std::size_t> seen;
    for (const std::uint64_t id : tileIds) {
        const auto type = types.find(id);
        const auto place = places.find(id);
        const auto item = associations.find(id);
        if (type == types.end() || place == places.end() || item == associations.end()) {
            return false;
        }
        // The key is built from what the tile is made of, not from its id, so items with different
        // ids but the same type, extents and properties are decoded once.
        std::vector<std::uint64_t> key{type->second, place->second.method};
        for (const ItemPlace::Extent& extent : place->second.extents) {
            key.insert(key.end(), {extent.offset, extent.length});
        }
        for (std::size_t i = 0; i < item->second.properties.size(); ++i) {
            // Index and essential flag share one number: property 4 gives 9 when essential and 8
            // when not.
            key.push_back(item->second.properties[i] * 2 + (item->second.essential[i] ? 1 : 0));
        }
        // The index offered is the one the new tile takes when it is pushed at the end of this
        // turn; for a known key emplace leaves the earlier index. Coded tiles A, B, A give tiles
        // 0, 1, 0 and two distinct entries.
        const auto [found, added] = seen.emplace(std::move(key), grid.distinct.size());
        grid.tiles.push_back(found->second);
        if (!added) continue;
        HeifGridTile tile;
        for (int b = 0; b < 4; ++b) {
            // The type holds its first character in the highest byte, so the shifts run 24, 16, 8,
            // 0.
            tile.itemType[b] = static_cast<char>(type->second >> (24 - 8 * b));
        }
        tile.place = place->second;
        tile.properties = item->second.properties;
        tile.essential = item->second.essential;
        for (const std::size_t index : tile.properties) {
            const Box& box = boxes[index];
            // DecodeTile expects the picture at the size "ispe" gives, which a turn or crop of the
            // tile's own could change.
            if (box.Is("irot") || box.Is("imir") || box.Is("clap")) return false;
            // The 12 bytes are version and flags, then width and height of 4 bytes each. With
            // several "ispe" boxes the last one counts.
            if (box.Is("ispe") && box.end - box.payload >= 12) {
                tile.width = Be32(meta.data() + box.payload + 4);
                tile.height = Be32(meta.data() + box.payload + 8);
            }
        }
        grid.distinct.push_back(std::move(tile));
    }
    return true;
}

// Fills grid from meta, a copy of the meta box's payload that lies at metaPayload in the file.
// Nothing when a needed box is missing or the primary item is not a grid that can be taken.
std::optional<HeifTileGrid> WalkMeta(const std::vector<std::uint8_t>& meta,
                                     std::uint64_t metaPayload, const std::uint8_t* file,
                                     std::size_t size, HeifTileGrid grid) {
    const std::uint64_t end = meta.size();
    // The search for children starts at 4, past the meta box's own version and flags.
    const std::optional<Box> pitm = Child(meta, 4, end, "pitm");
    const std::optional<Box> iinf = Child(meta, 4, end, "iinf");
    const std::optional<Box> iloc = Child(meta, 4, end, "iloc");
    const std::optional<Box> iref = Child(meta, 4, end, "iref");
    const std::optional<Box> iprp = Child(meta, 4, end, "iprp");
    const std::optional<Box> idat = Child(meta, 4, end, "idat");
    // "idat" may be absent: it matters only to items whose data lies inside the meta box.
    if (!pitm || !iinf || !iloc || !iref || !iprp) return std::nullopt;
    const std::optional<Box> ipco = Child(meta, iprp->payload, iprp->end, "ipco");
    const std::optional<Box> ipma = Child(meta, iprp->payload, iprp->end, "ipma");
    if (!ipco || !ipma) return std::nullopt;
    Cursor primaryCursor{meta.data(), pitm->payload, pitm->end};
    std::uint64_t version = 0;
    std::uint64_t primary = 0;
    if (!primaryCursor.Take(1, version) || !primaryCursor.Skip(3) ||
        !primaryCursor.Take(version == 0 ? 2 : 4, primary)) {
        return std::nullopt;
    }
    std::vector<MetadataItem> metadata;
    const auto types = ItemTypes(meta, *iinf, metadata);
    if (!types) return std::nullopt;
    if (const auto type = types->find(primary);
        type == types->end() || type->second != FourCc("grid")) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> tileIds;
    std::vector<std::uint64_t> auxiliary;
    std::unordered_set<std::uint64_t> describing;
    if (!GridReferences(meta, *iref, primary, tileIds, auxiliary, describing) || tileIds.empty()) {
        return std::nullopt;
    }
    // The first Exif item and the first XMP item that describe the grid.
    std::optional<std::uint64_t> exif;
    std::optional<std::uint64_t> xmp;
    // The order of the "iinf" entries decides which item is first, not the order of the
    // references.
    for (const MetadataItem& item : metadata) {
        if (describing.count(item.id) == 0) continue;
        std::optional<std::uint64_t>& first = item.exif ? exif : xmp;
        if (!first) first = item.id;
    }
    const std::optional<std::vector<Box>> boxes = PropertyBoxes(meta, *ipco);
    if (!boxes) return std::nullopt;
    // Associations and places are kept for these items alone, however many others the file lists;
    // a tile id repeated across the grid enters the set once.
    std::unordered_set<std::uint64_t> wanted(tileIds.begin(), tileIds.end());
    wanted.insert(primary);
    wanted.insert(auxiliary.begin(), auxiliary.end());
    for (const std::optional<std::uint64_t>& item : {exif, xmp}) {
        if (item) wanted.insert(*item);
    }
    const auto associations = ItemAssociations(meta, *ipma, boxes->size(), wanted);
    const auto places = ItemPlaces(meta, *iloc, wanted);
    if (!associations || !places) return std::nullopt;
    // The canvas is decoded as 24-bit colour with no alpha, so a grid with an alpha item is
    // refused. Other auxiliary items are ignored.
    for (const std::uint64_t id : auxiliary) {
        const auto item = associations->find(id);
        if (item != associations->end() && IsAlphaAuxiliary(meta, *boxes, item->second)) {
            return std::nullopt;
        }
    }
    if (idat) {
        // Turned into a file position for HeifItemData: a payload at 200 in a meta payload that
        // starts at 40 gives 240.
        grid.idatPayload = metaPayload + idat->payload;
        grid.idatSize = idat->end - idat->payload;
    }
    const auto gridPlace = places->find(primary);
    if (gridPlace == places->end()) return std::nullopt;
    const ReadFileBytes read = [&](std::uint64_t offset, std::uint8_t* out, std::size_t count) {
        // The offset is compared first so that size - offset cannot wrap below zero.
        if (offset > size || count > size - offset) return false;
        std::memcpy(out, file + offset, count);
        return true;
    };
    // Room for the longest description: 4 bytes of header and two 4-byte sides.
    std::uint8_t description[12];
    const std::optional<std::size_t> got =
        ItemHead(gridPlace->second, meta, idat, read, description, sizeof description);
    if (!got || !ReadGridDescription(description, *got, grid)) return std::nullopt;
    // Each place needs its own reference: 3 rows of 4 columns want 12 ids, repeats included. The
    // product is taken in 64 bits.
    if (std::uint64_t{grid.rows} * grid.columns != tileIds.size()) return std::nullopt;
    // An Exif or XMP item without a place is left out; the grid itself is still taken.
    if (const auto place = exif ? places->find(*exif) : places->end(); place != places->end()) {
        grid.exif = place->second;
    }
    if (const auto place = xmp ? places->find(*xmp) : places->end(); place != places->end()) {
        grid.xmp = place->second;
    }
    // A grid without associations is accepted, with no transformations and no colour properties.
    if (const auto item = associations->find(primary);
        item != associations->end() && !ReadGridProperties(meta, *boxes, item->second, grid)) {
        return std::nullopt;
    }
    if (!ReadTiles(meta, *boxes, tileIds, *types, *associations, *places, grid)) {
        return std::nullopt;
    }
    // All boxes are passed on in their order, so the indices in the tiles and in grid.colour stay
    // valid. Start and size include the box header, as HeifTileFile copies whole boxes out of the
    // file.
    for (const Box& box : *boxes) {
        HeifPropertyBox property;
        property.start = metaPayload + box.start;
        property.size = box.end - box.start;
        std::memcpy(property.type, box.type, 4);
        grid.properties.push_back(property);
    }
    return grid;
}

}  // namespace

std::optional<HeifTileGrid> WalkHeifTileGrid(const std::uint8_t* file, std::size_t size) {
    HeifTileGrid grid;
    for (std::uint64_t at = 0; at < size;) {
        const std::optional<Box> box = BoxAt(file, at, size);
        if (!box) return std::nullopt;
        if (at == 0) {
            // The file has to open with "ftyp", because HeifTileFile puts that box at the head of
            // each tile's file.
            if (!box->Is("ftyp")) return std::nullopt;
            grid.ftypStart = box->start;
            grid.ftypSize = box->end - box->start;
        }
        if (box->Is("meta")) {
            const std::vector<std::uint8_t> meta(file + box->payload, file + box->end);
            if (meta.size() < 4) return std::nullopt;
            // The first meta box settles the result; no later one is tried when it is refused.
            return WalkMeta(meta, box->payload, file, size, std::move(grid));
        }
        at = box->end;
    }
    return std::nullopt;
}

// Joins the item's extents in order. Nothing when an extent leaves its area or the total would
// pass limit; an item with no extents gives empty data.
std::optional<std::vector<std::uint8_t>> HeifItemData(const HeifTileGrid& grid,
                                                      const ItemPlace& place,
                                                      const std::uint8_t* file, std::size_t size,
                                                      std::size_t limit) {
    if (place.method > 1) return std::nullopt;
    // Method 0 counts offsets from the start of the file, method 1 from the payload of "idat".
    // Without an "idat" box nothing in this walk sets that area.
    const std::uint64_t areaStart = place.method == 0 ? 0 : grid.idatPayload;
    const std::uint64_t areaSize = place.method == 0 ? size : grid.idatSize;
    std::vector<std::uint8_t> data;
    for (const ItemPlace::Extent& extent : place.extents) {
        if (extent.offset > areaSize) return std::nullopt;
        // A length of 0 means the rest of the area: offset 900 in an area of 1000 gives 100 bytes.
        const std::uint64_t length = extent.length == 0 ? areaSize - extent.offset : extent.length;
        // Both tests subtract rather than add, so a huge length cannot overflow past them; data
        // never exceeds limit, so that difference cannot wrap either. The limit also bounds
        // extents that name the same bytes again and again.
        if (length > areaSize - extent.offset || length > limit - data.size()) return std::nullopt;
        const std::uint8_t* from = file + areaStart + extent.offset;
        data.insert(data.end(), from, from + length);
    }
    return data;
}

}  // namespace varnel
