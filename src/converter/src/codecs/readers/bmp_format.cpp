#include "codecs/readers/bmp_format.h"

#include <algorithm>
#include <bit>

#include "codecs/readers/source_file.h"

namespace varnel {
namespace {

constexpr std::size_t kFileHeader = 14;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kJpeg = 4,  // OS/2 2.x: RLE24
    kPng = 5,
    kAlphaBitfields = 6,
};

bool KnownHeaderSize(std::uint32_t size) {
    switch (size) {
        case 12:   // OS/2 1.x
        case 16:   // OS/2 2.x, short form
        case 40:   // Windows 3
        case 52:   // with red, green and blue masks
        case 56:   // with an alpha mask too
        case 64:   // OS/2 2.x
        case 108:  // Windows 4
        case 124:  // Windows 5
            return true;
        default:
            return false;
    }
}

bool Os2Version2(std::uint32_t headerSize) {
    return headerSize == 16 || headerSize == 64;
}

// Reads width, height, depth and compression; false for values the format does not allow.
bool ReadDimensions(const std::uint8_t* info, std::uint32_t headerSize, BmpFormat& format,
                    std::uint32_t& compression) {
    compression = kRgb;
    if (headerSize == 12) {
        format.width = Le16(info + 4);
        format.height = Le16(info + 6);
        format.bitCount = Le16(info + 10);
        return format.width >= 1 && format.height >= 1;
    }
    const auto width = static_cast<std::int32_t>(Le32(info + 4));
    const std::int64_t height = static_cast<std::int32_t>(Le32(info + 8));
    format.bitCount = Le16(info + 14);
    if (headerSize >= 20) compression = Le32(info + 16);
    if (headerSize >= 24) format.dataSize = Le32(info + 20);
    if (width < 1 || height == 0 || height == INT32_MIN) return false;
    format.width = width;
    format.height = static_cast<int>(height < 0 ? -height : height);
    format.topDown = height < 0;
    return true;
}

// Sets the coding from depth and compression; false for combinations the format does not define
// (OS/2 2.x Huffman among them).
bool ReadCoding(std::uint32_t headerSize, std::uint32_t compression, BmpFormat& format) {
    const int bits = format.bitCount;
    if (Os2Version2(headerSize)) {
        if (compression == kJpeg) {
            format.coding = BmpCoding::Rle24;
            return bits == 24;
        }
        if (compression > kRle4) return false;
    }
    switch (compression) {
        case kRgb:
            format.coding = bits == 16 || bits == 32 ? BmpCoding::Bitfields : BmpCoding::Rgb;
            // 2 bits per pixel is the Windows CE form.
            return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                   bits == 32;
        case kRle8:
            format.coding = BmpCoding::Rle8;
            return bits == 8;
        case kRle4:
            format.coding = BmpCoding::Rle4;
            return bits == 4;
        case kBitfields:
            // 24-bit files marked as bit fields are stored as plain blue, green, red.
            format.coding = bits == 24 ? BmpCoding::Rgb : BmpCoding::Bitfields;
            return bits == 16 || bits == 24 || bits == 32;
        case kAlphaBitfields:
            format.coding = BmpCoding::Bitfields;
            return bits == 16 || bits == 32;
        case kJpeg:
            format.coding = BmpCoding::Jpeg;
            return headerSize >= 40;
        case kPng:
            format.coding = BmpCoding::Png;
            return headerSize >= 40;
        default:
            return false;
    }
}

// Bit fields of 16- and 32-bit files: from the header or the masks after it, else the defaults
// (5-5-5 and 8-8-8). Returns the offset just past any masks, or 0 when they lie beyond the data.
std::size_t ReadFields(const std::uint8_t* head, std::uint32_t headerSize,
                       std::uint32_t compression, std::size_t dataOffset, BmpFormat& format) {
    std::size_t end = kFileHeader + headerSize;
    if (format.coding != BmpCoding::Bitfields) return end;
    std::uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
    if (format.bitCount == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (compression == kBitfields || compression == kAlphaBitfields) {
        // The masks sit at byte 40 of the information header, or follow a 40-byte header.
        const std::size_t count = compression == kAlphaBitfields ? 4 : 3;
        const std::size_t at = kFileHeader + 40;
        end = std::max(end, at + 4 * count);
        if (end > dataOffset) return 0;
        for (std::size_t i = 0; i < count; ++i) masks[i] = Le32(head + at + 4 * i);
        if (headerSize >= 56) masks[3] = Le32(head + at + 12);
        format.alpha = masks[3] != 0 && (compression == kAlphaBitfields || headerSize >= 56);
    }
    for (std::size_t i = 0; i < 4; ++i) format.fields[i] = MakeBmpField(masks[i]);
    return end;
}

// The palette of depths up to 8: 2^bits entries, filled from the file as far as it holds them.
void ReadPalette(const std::uint8_t* head, std::size_t start, std::size_t end,
                 std::uint32_t headerSize, std::uint32_t coloursUsed, BmpFormat& format) {
    if (format.bitCount > 8 || format.embedded()) return;
    const std::size_t entries = std::size_t{1} << format.bitCount;
    format.palette.assign(entries, PaletteEntry{});
    const std::size_t entryBytes = headerSize == 12 ? 3 : 4;
    std::size_t count = coloursUsed != 0 && coloursUsed < entries ? coloursUsed : entries;
    if (end > start) count = std::min(count, (end - start) / entryBytes);
    if (end <= start) count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = head + start + i * entryBytes;
        format.palette[i] = PaletteEntry{p[2], p[1], p[0], 0};
    }
}

}  // namespace

BmpField MakeBmpField(std::uint32_t mask) {
    BmpField field;
    field.mask = mask;
    if (mask == 0) return field;
    field.shift = std::countr_zero(mask);
    field.max = mask >> field.shift;
    return field;
}

bool ParseBmpFormat(const std::uint8_t* head, std::size_t headSize, long long fileSize,
                    BmpFormat& format) {
    format = BmpFormat{};
    if (headSize < kFileHeader + 4 || head[0] != 'B' || (head[1] != 'M' && head[1] != 'A')) {
        return false;
    }
    const std::uint32_t headerSize = Le32(head + kFileHeader);
    format.dataOffset = Le32(head + 10);
    if (!KnownHeaderSize(headerSize) || headSize < kFileHeader + headerSize ||
        format.dataOffset < static_cast<long long>(kFileHeader + headerSize) ||
        format.dataOffset > fileSize) {
        return false;
    }
    const std::uint8_t* info = head + kFileHeader;
    std::uint32_t compression = kRgb;
    if (!ReadDimensions(info, headerSize, format, compression) ||
        !ReadCoding(headerSize, compression, format)) {
        return false;
    }
    // Only the bytes before the pixel data that were read hold masks and palette.
    const std::size_t dataStart = std::min(static_cast<std::size_t>(format.dataOffset), headSize);
    const std::size_t paletteStart = ReadFields(head, headerSize, compression, dataStart, format);
    if (paletteStart == 0) return false;
    const std::uint32_t coloursUsed = headerSize >= 36 ? Le32(info + 32) : 0;
    ReadPalette(head, paletteStart, dataStart, headerSize, coloursUsed, format);
    return true;
}

}  // namespace varnel
