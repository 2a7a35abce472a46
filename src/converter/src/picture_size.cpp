/*
 * Finds a picture's width and height from its headers without decoding pixels, and estimates
 * working memory from them. SizeOf reads the first 32 bytes and picks the format by its signature;
 * PNG, BMP, GIF and PCX are answered from those bytes, while JPEG and TIFF are searched further
 * into the file. Where no size can be made out the result is nullopt, which PictureWorkingBytes
 * turns into 0.
 */
#include "converter/picture_size.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

#include "converter/converter.h"
#include "readers/source_file.h"
#include "webp_heif_size.h"

namespace varnel {
namespace {

std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(Be16(p)) << 16) | Be16(p + 2);
}

std::uint64_t Le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

std::uint64_t Be64(const std::uint8_t* p) {
    return (static_cast<std::uint64_t>(Be32(p)) << 32) | Be32(p + 4);
}

bool Read(std::FILE* file, void* data, std::size_t size) {
    return std::fread(data, 1, size, file) == size;
}

// fseek takes a long, so a larger offset is refused and not converted to a wrong position.
bool Seek(std::FILE* file, std::uint64_t offset) {
    return offset <= static_cast<std::uint64_t>(LONG_MAX) &&
           std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

// JPEG: the first start-of-frame segment, found by walking the segments after FF D8.
std::optional<PictureSize> JpegSize(std::FILE* file) {
    // Bounds the walk through a file made of very many tiny segments.
    constexpr int kMaxSegments = 10000;
    // SizeOf has already read up to 32 bytes, so the position is set back to just after the start
    // marker.
    if (!Seek(file, 2)) return std::nullopt;
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        int byte = std::fgetc(file);
        if (byte != 0xFF) return std::nullopt;
        while (byte == 0xFF) byte = std::fgetc(file);  // fill bytes
        if (byte == EOF) return std::nullopt;
        const int marker = byte;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the scan
        std::uint8_t length[2];
        // The length counts its own two bytes; a smaller value would make the skip below go
        // backwards.
        if (!Read(file, length, 2) || Be16(length) < 2) return std::nullopt;
        // C4, C8 and CC lie within the frame range but mark Huffman tables, a reserved extension
        // and arithmetic coding conditions.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            std::uint8_t head[5];  // precision, height, width
            if (!Read(file, head, sizeof head)) return std::nullopt;
            // Height is stored before width: 01 E0 at byte 1 and 02 80 at byte 3 give 640 by 480.
            return PictureSize{Be16(head + 3), Be16(head + 1)};
        }
        // The two length bytes are already read, so a length of 16 moves on by 14.
        if (std::fseek(file, Be16(length) - 2, SEEK_CUR) != 0) return std::nullopt;
    }
    return std::nullopt;
}

// TIFF: ImageWidth (256) and ImageLength (257) of the first directory, in either byte order, in
// the classic or the big layout.
std::optional<PictureSize> TiffSize(std::FILE* file, const std::uint8_t* head) {
    const bool little = head[0] == 'I';
    const auto u16 = [little](const std::uint8_t* p) { return little ? Le16(p) : Be16(p); };
    const auto u32 = [little](const std::uint8_t* p) { return little ? Le32(p) : Be32(p); };
    const auto u64 = [little](const std::uint8_t* p) { return little ? Le64(p) : Be64(p); };
    // 43 marks the big layout, which widens the directory offset, the entry count and the entries,
    // as the next lines choose.
    const bool big = u16(head + 2) == 43;
    const std::uint64_t directory = big ? u64(head + 8) : u32(head + 4);
    const std::size_t countBytes = big ? 8 : 2;
    const std::size_t entryBytes = big ? 20 : 12;
    std::uint8_t count[8];
    if (!Seek(file, directory) || !Read(file, count, countBytes)) return std::nullopt;
    const std::uint64_t entries = big ? u64(count) : u16(count);
    PictureSize size;
    // The cap matters for the big layout, whose 64-bit count could otherwise keep the loop going
    // through a huge file.
    for (std::uint64_t i = 0; i < entries && i < 4096; ++i) {
        std::uint8_t entry[20];
        if (!Read(file, entry, entryBytes)) return std::nullopt;
        const std::uint16_t tag = u16(entry);
        const std::uint16_t type = u16(entry + 2);
        // The value follows tag, type and a count of 4 or 8 bytes. A SHORT sits at the start of
        // the field in both byte orders, so it is read from there and not as part of a LONG.
        const std::uint8_t* value = entry + (big ? 12 : 8);
        std::uint32_t number = 0;
        if (type == 3)
            number = u16(value);  // SHORT
        else if (type == 4)
            number = u32(value);  // LONG
        else
            continue;
        if (tag == 256) size.width = number;
        if (tag == 257) size.height = number;
    }
    if (size.width == 0 || size.height == 0) return std::nullopt;
    return size;
}

std::optional<PictureSize> SizeOf(std::FILE* file) {
    std::array<std::uint8_t, 32> head{};
    // A short read is no error yet: each test below compares got with the bytes it needs, such as
    // 24 for PNG, whose height ends at byte 23.
    const std::size_t got = std::fread(head.data(), 1, head.size(), file);
    const std::uint8_t* h = head.data();
    if (got >= 2 && h[0] == 0xFF && h[1] == 0xD8) return JpegSize(file);
    if (got >= 24 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) {
        return PictureSize{Be32(h + 16), Be32(h + 20)};
    }
    if (got >= 26 && h[0] == 'B' && h[1] == 'M') {
        if (Le32(h + 14) == 12) return PictureSize{Le16(h + 18), Le16(h + 20)};  // core header
        const auto height = static_cast<std::int32_t>(Le32(h + 22));             // < 0: top down
        // Negating in unsigned arithmetic gives -480 as 480 rows and also holds for the lowest
        // 32-bit value, where -height would overflow.
        const std::uint32_t rows = height < 0 ? 0u - static_cast<std::uint32_t>(height)
                                              : static_cast<std::uint32_t>(height);
        return PictureSize{Le32(h + 18), rows};
    }
    if (got >= 10 && std::memcmp(h, "GIF8", 4) == 0) return PictureSize{Le16(h + 6), Le16(h + 8)};
    if (got >= 16 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0 ||
                      std::memcmp(h, "II+\0", 4) == 0 || std::memcmp(h, "MM\0+", 4) == 0)) {
        return TiffSize(file, h);
    }
    if (got >= 12 && std::memcmp(h, "RIFF", 4) == 0) return WebpSize(h, got);
    if (got >= 12 && std::memcmp(h + 4, "ftyp", 4) == 0) return HeifSize(file, h, got);
    // One byte is a weak signature, so this test comes last. The window's bounds are inclusive,
    // hence the + 1: 0 to 639 is 640 wide.
    if (got >= 12 && h[0] == 0x0A) {  // PCX: window xmin, ymin, xmax, ymax
        const int width = Le16(h + 8) - Le16(h + 4) + 1;
        const int height = Le16(h + 10) - Le16(h + 6) + 1;
        if (width < 1 || height < 1) return std::nullopt;
        return PictureSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureSize> ReadPictureSize(const std::string& path) {
    const UniqueFile file = OpenSource(path);
    if (!file) return std::nullopt;
    return SizeOf(file.get());
}

std::uint64_t PictureWorkingBytes(const std::string& path, unsigned copies) {
    const std::optional<PictureSize> size = ReadPictureSize(path);
    if (!size) return 0;
    // Widened before multiplying, as 65536 by 65536 would wrap to 0 in 32 bits.
    const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
    // Too many pixels give the same 0 as an unknown size, so a caller cannot tell the two apart.
    if (pixels > static_cast<std::uint64_t>(kMaxPixels)) return 0;
    // Four bytes for each pixel of each copy: 1000 by 500 with 2 copies gives 4000000.
    return pixels * 4 * copies;
}

}  // namespace varnel
