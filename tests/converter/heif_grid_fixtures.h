// HEIF files built box by box around coded pictures that libheif's encoder wrote: grids whose
// tiles share coded data or carry their own copies of it, for the readers' tests and the fuzz
// seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "webp_heif_fixtures.h"

namespace varnel::test {

// Appends value as `bytes` big-endian bytes.
void Put(Bytes& out, std::uint32_t value, int bytes);
// A box of the given type around payload; a full box of that version (flags 0) unless it is -1.
Bytes IsoBox(const char* type, const Bytes& payload, int version = -1);
// The parts one after the other.
Bytes Joined(std::initializer_list<Bytes> parts);
// The box of the given type inside a file, header included (the first found by its name).
Bytes FoundBox(const Bytes& file, const char* type);

// A HEIC whose primary picture is a grid of columns x rows tiles on a canvas of the given size.
// Each tile is an item of its own whose data is the coded picture of one of `tiles` (one-picture
// HEICs of tileSide x tileSide without tags, as libheif writes them; AVIFs make an AVIF grid),
// taken in turn place by place: stored once per distinct tile, or once per item when `copies`. The
// grid item carries `gridProperties` (boxes such as irot and imir) after its ispe. The grid's
// description lies in the idat box or in the mdat box. Exif and XMP items, where given, follow in
// the mdat box.
struct GridFixture {
    std::vector<Bytes> tiles;
    int tileSide = 64;
    int columns = 2;
    int rows = 1;
    std::uint16_t canvasWidth = 128;
    std::uint16_t canvasHeight = 64;
    bool inIdat = true;
    bool copies = false;
    std::vector<Bytes> gridProperties;
    Bytes exif;  // a TIFF-structured EXIF block for an Exif item that describes the grid
    Bytes xmp;   // an XMP packet for a mime item that does
    bool alphaItem = false;  // an alpha item of the grid's size, coded as the first tile
};

Bytes HeifGrid(const GridFixture& g);

}  // namespace varnel::test
