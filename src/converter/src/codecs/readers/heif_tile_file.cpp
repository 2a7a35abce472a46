#include "codecs/readers/heif_tile_file.h"

#include <cstring>
#include <initializer_list>

namespace varnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& out, std::uint64_t value, int bytes) {
    for (int b = bytes - 1; b >= 0; --b) out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
}

// A box of the given type around payload; a full box (version 0, no flags) when full.
Bytes Boxed(const char (&type)[5], const Bytes& payload, bool full) {
    Bytes box;
    Put(box, payload.size() + (full ? 12 : 8), 4);
    box.insert(box.end(), type, type + 4);
    if (full) Put(box, 0, 4);
    box.insert(box.end(), payload.begin(), payload.end());
    return box;
}

Bytes Joined(std::initializer_list<const Bytes*> parts) {
    Bytes all;
    for (const Bytes* part : parts) all.insert(all.end(), part->begin(), part->end());
    return all;
}

// The meta box with the one item's data placed at `dataAt` in the file.
Bytes MetaBox(const HeifGridTile& tile, const Bytes& properties, const Bytes& associations,
              std::uint64_t dataAt, std::size_t dataSize) {
    Bytes hdlr(4, 0);
    hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
    hdlr.resize(hdlr.size() + 13, 0);  // reserved, and an empty name
    Bytes pitm;
    Put(pitm, 1, 2);
    Bytes entry;
    Put(entry, 1, 2);  // item 1
    Put(entry, 0, 2);  // no protection
    entry.insert(entry.end(), tile.itemType, tile.itemType + 4);
    entry.push_back(0);  // an empty name
    Bytes infe;
    Put(infe, 2u << 24, 4);  // version 2
    infe = Joined({&infe, &entry});
    Bytes infeBox;
    Put(infeBox, infe.size() + 8, 4);
    infeBox.insert(infeBox.end(), {'i', 'n', 'f', 'e'});
    infeBox.insert(infeBox.end(), infe.begin(), infe.end());
    Bytes iinf;
    Put(iinf, 1, 2);
    iinf = Joined({&iinf, &infeBox});
    Bytes iloc = {0x44, 0x00};  // 4-byte offsets and lengths, no base offset
    Put(iloc, 1, 2);            // one item
    Put(iloc, 1, 2);            // item 1
    Put(iloc, 0, 2);            // in this file
    Put(iloc, 1, 2);            // one extent
    Put(iloc, dataAt, 4);
    Put(iloc, dataSize, 4);
    const Bytes ipco = Boxed("ipco", properties, false);
    Bytes ipma;
    Put(ipma, 1, 4);  // one entry
    Put(ipma, 1, 2);  // item 1
    ipma.push_back(static_cast<std::uint8_t>(associations.size()));
    ipma.insert(ipma.end(), associations.begin(), associations.end());
    const Bytes ipmaBox = Boxed("ipma", ipma, true);
    const Bytes iprp = Boxed("iprp", Joined({&ipco, &ipmaBox}), false);
    const Bytes boxes[] = {Boxed("hdlr", hdlr, true), Boxed("pitm", pitm, true),
                           Boxed("iinf", iinf, true), Boxed("iloc", iloc, true), iprp};
    Bytes meta;
    for (const Bytes& box : boxes) meta.insert(meta.end(), box.begin(), box.end());
    return Boxed("meta", meta, true);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> HeifTileFile(const HeifTileGrid& grid,
                                                      const HeifGridTile& tile,
                                                      const std::vector<std::uint8_t>& data,
                                                      const std::uint8_t* file, std::size_t size) {
    const auto within = [&](std::uint64_t start, std::uint64_t count) {
        return start <= size && count <= size - start;
    };
    if (!within(grid.ftypStart, grid.ftypSize)) return std::nullopt;
    // The tile's properties, then the grid's colour properties when the tile has none: the
    // colour a grid declares is its tiles'.
    std::vector<std::size_t> chosen = tile.properties;
    std::vector<bool> essential = tile.essential;
    bool hasColour = false;
    for (const std::size_t index : chosen) {
        hasColour = hasColour || std::memcmp(grid.properties[index].type, "colr", 4) == 0;
    }
    if (!hasColour) {
        for (const std::size_t index : grid.colour) {
            chosen.push_back(index);
            essential.push_back(false);
        }
    }
    if (chosen.size() > 127) return std::nullopt;  // one byte per association
    Bytes properties;
    Bytes associations;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const HeifPropertyBox& box = grid.properties[chosen[i]];
        if (!within(box.start, box.size)) return std::nullopt;
        properties.insert(properties.end(), file + box.start, file + box.start + box.size);
        associations.push_back(
            static_cast<std::uint8_t>((essential[i] ? 0x80 : 0) | static_cast<unsigned>(i + 1)));
    }
    const Bytes ftyp(file + grid.ftypStart, file + grid.ftypStart + grid.ftypSize);
    // The meta box's size does not depend on the offset within it.
    const std::uint64_t dataAt =
        ftyp.size() + MetaBox(tile, properties, associations, 0, 0).size() + 8;
    if (dataAt + data.size() > UINT32_MAX) return std::nullopt;
    const Bytes meta = MetaBox(tile, properties, associations, dataAt, data.size());
    Bytes out;
    out.reserve(static_cast<std::size_t>(dataAt) + data.size());
    out.insert(out.end(), ftyp.begin(), ftyp.end());
    out.insert(out.end(), meta.begin(), meta.end());
    Put(out, data.size() + 8, 4);
    out.insert(out.end(), {'m', 'd', 'a', 't'});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace varnel
