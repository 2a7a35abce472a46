/*
 * Builds BMP and GIF files in memory for the tests. The BMP side writes headers, masks, palette
 * and data exactly as the fixture gives them, without checking that they agree, so that broken
 * files can be made too; the caller packs the rows beforehand. The GIF side drives giflib, which
 * hands its output to a callback that appends to the result, and any giflib failure gives an empty
 * result.
 */
#include "wide_fixtures.h"

#include <gif_lib.h>

namespace varnel::test {
namespace {

// Low byte first. Negative numbers arrive cast to unsigned, so a height of -3 is written as FD FF
// FF FF.
void PutLe(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes EncodeBmpAny(const BmpAnyFixture& layout) {
    Bytes info;
    PutLe(info, static_cast<std::uint32_t>(layout.headerSize), 4);
    // The 12-byte header has 16-bit sizes and no room for compression, colour count or a top-down
    // mark, so those fixture fields are ignored.
    if (layout.headerSize == 12) {
        PutLe(info, static_cast<std::uint32_t>(layout.width), 2);
        PutLe(info, static_cast<std::uint32_t>(layout.height), 2);
        PutLe(info, 1, 2);
        PutLe(info, static_cast<std::uint32_t>(layout.bitCount), 2);
    } else {
        PutLe(info, static_cast<std::uint32_t>(layout.width), 4);
        PutLe(info, static_cast<std::uint32_t>(layout.topDown ? -layout.height : layout.height), 4);
        PutLe(info, 1, 2);
        PutLe(info, static_cast<std::uint32_t>(layout.bitCount), 2);
        PutLe(info, static_cast<std::uint32_t>(layout.compression), 4);
        PutLe(info, static_cast<std::uint32_t>(layout.data.size()), 4);
        PutLe(info, 2835, 4);
        PutLe(info, 2835, 4);
        PutLe(info, layout.coloursUsed, 4);
        PutLe(info, 0, 4);
        // Masks inside a header of 52 bytes or more, else after it.
        if (layout.headerSize > 40) {
            for (std::uint32_t mask : layout.masks) PutLe(info, mask, 4);
        }
        // The fields above fill exactly 40 bytes, so masks start at byte 40 and zeros fill the
        // rest of a longer header. Masks that follow a 40-byte header are added only after this
        // step, which would otherwise cut them off.
        info.resize(static_cast<std::size_t>(layout.headerSize), 0);
        if (layout.headerSize == 40) {
            for (std::uint32_t mask : layout.masks) PutLe(info, mask, 4);
        }
    }
    info.insert(info.end(), layout.palette.begin(), layout.palette.end());
    // The 14 bytes are the file header; info already holds the masks and palette, so the offset
    // points just past them.
    const auto dataOffset = static_cast<std::uint32_t>(14 + info.size());
    Bytes bmp = {'B', 'M'};
    PutLe(bmp, dataOffset + static_cast<std::uint32_t>(layout.data.size()), 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, dataOffset, 4);
    bmp.insert(bmp.end(), info.begin(), info.end());
    bmp.insert(bmp.end(), layout.data.begin(), layout.data.end());
    return bmp;
}

Bytes PackBmpRows(const std::vector<std::uint32_t>& samples, int width, int height, int bitCount,
                  bool topDown) {
    // Rounds up to whole 32-bit units: five pixels of 24 bits are 120 bits, and (120 + 31) / 32 *
    // 4 = 16 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    Bytes out;
    for (int i = 0; i < height; ++i) {
        // Samples are given top row first whichever way the file stores them.
        const int y = topDown ? i : height - 1 - i;
        Bytes row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = samples[static_cast<std::size_t>(y) * width + x];
            if (bitCount >= 8) {
                for (int b = 0; b < bitCount / 8; ++b) {
                    row[static_cast<std::size_t>(x) * (bitCount / 8) + b] =
                        static_cast<std::uint8_t>(value >> (8 * b));
                }
            } else {
                const int bit = x * bitCount;
                // The leftmost pixel takes the highest bits: at 2 bits pixel 1 is shifted by 8 - 2
                // - 2 = 4. Pixels share the byte, so a value of 2^bitCount or more would spill
                // into its neighbour.
                row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - bitCount - bit % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Channels wrap at 256, so index 7 has red 283 - 256 = 27.
PaletteEntry BmpPaletteEntry(int index) {
    return PaletteEntry{static_cast<std::uint8_t>(40 * index + 3),
                        static_cast<std::uint8_t>(255 - 20 * index),
                        static_cast<std::uint8_t>(7 * index), 0};
}

Bytes BmpPalette(int count, bool os2) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const PaletteEntry e = BmpPaletteEntry(i);
        out.insert(out.end(), {e.blue, e.green, e.red});
        if (!os2) out.push_back(0);
    }
    return out;
}

namespace {

// giflib takes a returned count other than size as a write error.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// giflib's colour map of triples; owned by the caller, freed with GifFreeMapObject.
ColorMapObject* MakeMap(const Bytes& colours) {
    if (colours.empty()) return nullptr;
    const int count = static_cast<int>(colours.size() / 3);
    std::vector<GifColorType> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries[i] = GifColorType{colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
    }
    return GifMakeMapObject(count, entries.data());
}

// Stored order of an interlaced frame's rows: every 8th from 0, from 4, every 4th from 2, every
// 2nd from 1.
std::vector<int> StoredRows(int height, bool interlace) {
    std::vector<int> rows;
    if (!interlace) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    const int start[] = {0, 4, 2, 1};
    const int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
    }
    return rows;
}

bool PutFrame(GifFileType* gif, const GifFrame& frame) {
    if (frame.transparent >= 0) {
        // The 1 marks the last byte as a transparent index; the zeros are the delay. The extension
        // must precede the image it applies to.
        const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(frame.transparent)};
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) return false;
    }
    ColorMapObject* local = MakeMap(frame.localColours);
    // giflib 5.2 forgets, without freeing it, the previous frame's local map when a frame has
    // none; it is freed here first.
    if (local == nullptr && gif->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    const bool ok = EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                                     frame.interlace, local) == GIF_OK;
    // giflib keeps its own copy, so this one is freed whether or not the call succeeded; null is
    // accepted.
    GifFreeMapObject(local);
    if (!ok) return false;
    Bytes line(static_cast<std::size_t>(frame.width));
    // giflib only records the interlace flag, so the rows must be handed over in stored order.
    for (const int y : StoredRows(frame.height, frame.interlace)) {
        for (int x = 0; x < frame.width; ++x) {
            line[x] = frame.indexes[static_cast<std::size_t>(y) * frame.width + x];
        }
        if (EGifPutLine(gif, line.data(), frame.width) != GIF_OK) return false;
    }
    return true;
}

}  // namespace

Bytes EncodeGif(const GifFixture& layout) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    if (gif == nullptr) return {};
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeMap(layout.globalColours);
    bool ok = EGifPutScreenDesc(gif, layout.width, layout.height, 8, 0, global) == GIF_OK;
    GifFreeMapObject(global);
    for (const GifFrame& frame : layout.frames) ok = ok && PutFrame(gif, frame);
    // Closing comes first in the condition so that it runs even after a failed frame: it writes
    // the trailer and frees gif.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) return {};
    return out;
}

}  // namespace varnel::test
