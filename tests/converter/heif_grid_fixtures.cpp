/*
 * Builds grid pictures in HEIF or AVIF form out of finished one-picture files. HeifGrid cuts each
 * tile's codec configuration and coded data out with FoundBox, then lays out ftyp, meta and mdat
 * through IsoBox, Put and Joined. Item ids tie the tables in meta together: the tiles come first
 * from 1, then the grid, Exif, XMP and alpha, so a change to the numbering touches each table.
 * Offsets count from the file's start, so meta is built twice, the first time only to learn its
 * size.
 */
#include "heif_grid_fixtures.h"

#include <cstring>

namespace varnel::test {

// A value too wide for the given byte count loses its upper bytes: 0x12345 in 2 bytes gives 23 45.
// The count may be 4 at most, or the shift would reach the width of the value.
void Put(Bytes& out, std::uint32_t value, int bytes) {
    for (int b = bytes - 1; b >= 0; --b) out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
}

Bytes IsoBox(const char* type, const Bytes& payload, int version) {
    Bytes box;
    // The size counts the box's own header: 4 bytes of size, 4 of type and, in a full box, 4 of
    // version and flags. A 2-byte payload in a full box gives 14.
    Put(box, static_cast<std::uint32_t>(payload.size() + (version < 0 ? 8 : 12)), 4);
    box.insert(box.end(), type, type + 4);
    if (version >= 0) Put(box, static_cast<std::uint32_t>(version) << 24, 4);
    box.insert(box.end(), payload.begin(), payload.end());
    return box;
}

// Empty parts add nothing, so callers can pass an empty Bytes for a box they leave out.
Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The box of the given type inside a file, header included (the first found by its name).
Bytes FoundBox(const Bytes& file, const char* type) {
    // i stands at the type name, and the size field lies in the four bytes before it, hence the
    // start at 4.
    for (std::size_t i = 4; i + 4 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, type, 4) != 0) continue;
        // Widened before the shift: a byte of 0x80 or more shifted by 24 would not fit a 32-bit
        // int.
        const std::size_t size = (std::size_t{file[i - 4]} << 24) | (file[i - 3] << 16) |
                                 (file[i - 2] << 8) | file[i - 1];
        // The same four letters can turn up inside coded data, so a match counts only if the size
        // before it describes a box that ends within the file; otherwise the search goes on.
        if (size >= 8 && i - 4 + size <= file.size()) {
            return Bytes(file.begin() + static_cast<std::ptrdiff_t>(i - 4),
                         file.begin() + static_cast<std::ptrdiff_t>(i - 4 + size));
        }
    }
    return {};
}

// Needs at least one tile, all of one codec, and at most 65,531 places, so that the ids after the
// tiles' still fit 16 bits. The result is empty when a tile has no configuration box or no coded
// data.
Bytes HeifGrid(const GridFixture& g) {
    std::vector<Bytes> hvccs;
    std::vector<Bytes> coded;
    for (const Bytes& tile : g.tiles) {
        Bytes hvcc = FoundBox(tile, "hvcC");
        if (hvcc.empty()) hvcc = FoundBox(tile, "av1C");
        const Bytes mdat = FoundBox(tile, "mdat");
        if (hvcc.empty() || mdat.size() <= 8) return {};
        hvccs.push_back(hvcc);
        coded.emplace_back(mdat.begin() + 8, mdat.end());
    }
    const auto kinds = g.tiles.size();
    // AV1 tiles (an av1C box where HEVC's have hvcC) make an AVIF file.
    const bool av1 = std::memcmp(hvccs.front().data() + 4, "av1C", 4) == 0;
    const char* itemType = av1 ? "av01" : "hvc1";
    const auto tiles = static_cast<std::uint16_t>(g.columns * g.rows);
    const std::uint16_t gridId = tiles + 1;
    // Ids start at 1: with two kinds, ids 1, 2 and 3 take kinds 0, 1 and 0.
    const auto kindOf = [&](std::uint16_t id) { return static_cast<std::size_t>(id - 1) % kinds; };
    // Rows and columns are stored less one, so a byte covers 1 to 256. Flags of 0 mean that the
    // canvas sides take 2 bytes each.
    Bytes grid = {0, 0, static_cast<std::uint8_t>(g.rows - 1),
                  static_cast<std::uint8_t>(g.columns - 1)};  // version, flags, rows, columns
    Put(grid, g.canvasWidth, 2);
    Put(grid, g.canvasHeight, 2);
    // The mdat box's payload: the coded tiles (once, or once per item), then the description.
    std::vector<std::size_t> dataAt;  // per item, from the payload's start
    Bytes data;
    for (std::uint16_t id = 1; id <= tiles; ++id) {
        // Ids up to kinds have stored their data by now, so a later id only repeats the offset of
        // its kind.
        if (!g.copies && id > kinds) {
            dataAt.push_back(dataAt[kindOf(id)]);
            continue;
        }
        dataAt.push_back(data.size());
        data.insert(data.end(), coded[kindOf(id)].begin(), coded[kindOf(id)].end());
    }
    const std::size_t descriptionAt = data.size();
    if (!g.inIdat) data.insert(data.end(), grid.begin(), grid.end());
    // Then the tags: an Exif item (a 4-byte offset 0 to its TIFF header) and an XMP item.
    const Bytes exif = g.exif.empty() ? Bytes{} : Joined({Bytes(4, 0), g.exif});
    const std::size_t exifAt = data.size();
    data.insert(data.end(), exif.begin(), exif.end());
    const std::size_t xmpAt = data.size();
    data.insert(data.end(), g.xmp.begin(), g.xmp.end());
    const auto exifId = static_cast<std::uint16_t>(gridId + 1);
    const auto xmpId = static_cast<std::uint16_t>(gridId + 2);
    const auto alphaId = static_cast<std::uint16_t>(gridId + 3);
    // The ids above keep their values when a tag is absent, but the entry counts in iinf and iloc
    // must leave it out.
    const int tags = (exif.empty() ? 0 : 1) + (g.xmp.empty() ? 0 : 1) + (g.alphaItem ? 1 : 0);
    const auto infe = [](std::uint16_t id, const char* type, const char* contentType = nullptr) {
        Bytes entry;
        Put(entry, id, 2);
        Put(entry, 0, 2);
        entry.insert(entry.end(), type, type + 4);
        entry.push_back(0);
        if (contentType != nullptr) {
            entry.insert(entry.end(), contentType, contentType + std::strlen(contentType) + 1);
        }
        return IsoBox("infe", entry, 2);
    };
    const auto ispe = [](std::uint32_t width, std::uint32_t height) {
        Bytes extent;
        Put(extent, width, 4);
        Put(extent, height, 4);
        return IsoBox("ispe", extent, 0);
    };
    const Bytes ftyp =
        IsoBox("ftyp",
               av1 ? Bytes{'a', 'v', 'i', 'f', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'a', 'v', 'i', 'f'}
                   : Bytes{'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
    const auto meta = [&](std::uint32_t mdatData) {
        Bytes hdlr(4, 0);
        hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
        // Twelve reserved bytes and the terminator of an empty name.
        hdlr.resize(hdlr.size() + 13, 0);
        Bytes pitm;
        Put(pitm, gridId, 2);
        Bytes iinf;
        Put(iinf, static_cast<std::uint32_t>(gridId + tags), 2);
        for (std::uint16_t id = 1; id <= tiles; ++id) iinf = Joined({iinf, infe(id, itemType)});
        iinf = Joined({iinf, infe(gridId, "grid")});
        if (!exif.empty()) iinf = Joined({iinf, infe(exifId, "Exif")});
        if (!g.xmp.empty()) iinf = Joined({iinf, infe(xmpId, "mime", "application/rdf+xml")});
        if (g.alphaItem) iinf = Joined({iinf, infe(alphaId, itemType)});
        Bytes iloc = {0x44, 0x00};  // 4-byte offsets and lengths, no base offset
        Put(iloc, static_cast<std::uint32_t>(gridId + tags), 2);
        // Each item has one extent. The method field exists only from version 1 of iloc on, so the
        // box below must not be written as version 0.
        const auto place = [&](std::uint16_t id, int method, std::size_t at, std::size_t size) {
            Put(iloc, id, 2);
            Put(iloc, static_cast<std::uint32_t>(method), 2);
            Put(iloc, 0, 2);
            Put(iloc, 1, 2);
            Put(iloc, static_cast<std::uint32_t>(at), 4);
            Put(iloc, static_cast<std::uint32_t>(size), 4);
        };
        for (std::uint16_t id = 1; id <= tiles; ++id) {
            place(id, 0, mdatData + dataAt[id - 1], coded[kindOf(id)].size());
        }
        // Method 1 counts from the idat payload, where the description starts at 0; method 0
        // counts from the start of the file.
        place(gridId, g.inIdat ? 1 : 0, g.inIdat ? 0 : mdatData + descriptionAt, grid.size());
        if (!exif.empty()) place(exifId, 0, mdatData + exifAt, exif.size());
        if (!g.xmp.empty()) place(xmpId, 0, mdatData + xmpAt, g.xmp.size());
        if (g.alphaItem) place(alphaId, 0, mdatData + dataAt[0], coded[0].size());
        // Properties: each tile's hvcC (or av1C), the tiles' ispe, the grid's ispe, the grid's
        // others.
        Bytes properties;
        for (const Bytes& hvcc : hvccs) properties = Joined({properties, hvcc});
        properties = Joined(
            {properties,
             ispe(static_cast<std::uint32_t>(g.tileSide), static_cast<std::uint32_t>(g.tileSide)),
             ispe(g.canvasWidth, g.canvasHeight)});
        for (const Bytes& box : g.gridProperties) properties = Joined({properties, box});
        const char alpha[] = "urn:mpeg:hevc:2015:auxid:1";
        if (g.alphaItem) {
            properties =
                Joined({properties, IsoBox("auxC", Bytes(alpha, alpha + sizeof alpha), 0)});
        }
        // Property indexes count from 1 in the order the boxes were joined above. Two kinds and
        // one irot give hvcC 1 and 2, ispe 3 and 4, irot 5 and auxC 6.
        const auto tileIspe = static_cast<std::uint8_t>(kinds + 1);
        const auto auxC = static_cast<std::uint8_t>(tileIspe + 2 + g.gridProperties.size());
        Bytes ipma;
        // Exif and XMP items have no properties and so no entry here.
        Put(ipma, static_cast<std::uint32_t>(gridId + (g.alphaItem ? 1 : 0)), 4);
        for (std::uint16_t id = 1; id <= tiles; ++id) {
            Put(ipma, id, 2);
            // The top bit marks a property as essential and leaves 7 bits for its index.
            ipma.insert(ipma.end(), {2, static_cast<std::uint8_t>(0x81 + kindOf(id)), tileIspe});
        }
        Put(ipma, gridId, 2);
        ipma.push_back(static_cast<std::uint8_t>(1 + g.gridProperties.size()));
        // The grid's ispe comes first, then its other properties in the order given, because turns
        // and mirrorings apply in that order. With two kinds and one irot the bytes are 04 85.
        for (std::size_t i = 0; i <= g.gridProperties.size(); ++i) {
            ipma.push_back(static_cast<std::uint8_t>((i == 0 ? 0 : 0x80) + tileIspe + 1 + i));
        }
        if (g.alphaItem) {
            Put(ipma, alphaId, 2);
            ipma.insert(ipma.end(), {3, 0x81, tileIspe, static_cast<std::uint8_t>(0x80 | auxC)});
        }
        Bytes dimg;
        Put(dimg, gridId, 2);
        Put(dimg, tiles, 2);
        // The order of the ids decides each tile's place, row by row from the top left.
        for (std::uint16_t id = 1; id <= tiles; ++id) Put(dimg, id, 2);
        Bytes references = IsoBox("dimg", dimg);
        for (const std::uint16_t id : {exifId, xmpId}) {
            if (id == exifId ? exif.empty() : g.xmp.empty()) continue;
            Bytes cdsc;
            Put(cdsc, id, 2);
            Put(cdsc, 1, 2);
            Put(cdsc, gridId, 2);
            references = Joined({references, IsoBox("cdsc", cdsc)});
        }
        if (g.alphaItem) {
            Bytes auxl;
            Put(auxl, alphaId, 2);
            Put(auxl, 1, 2);
            Put(auxl, gridId, 2);
            references = Joined({references, IsoBox("auxl", auxl)});
        }
        return IsoBox(
            "meta",
            Joined({IsoBox("hdlr", hdlr, 0), IsoBox("pitm", pitm, 0), IsoBox("iinf", iinf, 0),
                    IsoBox("iloc", iloc, 1),
                    IsoBox("iprp", Joined({IsoBox("ipco", properties), IsoBox("ipma", ipma, 0)})),
                    IsoBox("iref", references, 0), g.inIdat ? IsoBox("idat", grid) : Bytes{}}),
            0);
    };
    // The meta box's size does not depend on the offsets within it.
    const std::uint32_t mdatData = static_cast<std::uint32_t>(ftyp.size() + meta(0).size() + 8);
    return Joined({ftyp, meta(mdatData), IsoBox("mdat", data)});
}

}  // namespace varnel::test
