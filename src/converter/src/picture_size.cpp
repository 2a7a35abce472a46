/*
 * Finds a picture's size from its header without decoding the pixels. The first bytes of the file
 * choose a header step by signature, and that step reads the rest from the open file. Path-based
 * calls build on one another: PictureWorkingBytes asks ReadPictureSize, which asks
 * ReadPictureHeader, which opens the file for ReadAnyHeader.
 */
#include "converter/picture_size.h"

#include <cstring>

#include "converter/converter.h"
#include "headers/header_steps.h"
#include "readers/heif_signature.h"
#include "readers/source_file.h"

namespace varnel {

// Each test first checks that enough bytes were read, so a very short file matches nothing it
// cannot prove. Null means no signature matched.
HeaderStep HeaderStepFor(const unsigned char* h, std::size_t got) {
    if (got >= 2 && h[0] == 0xFF && h[1] == 0xD8) return &ReadJpegHeader;
    if (got >= 2 && h[0] == 'B' && (h[1] == 'M' || h[1] == 'A')) return &ReadBmpHeader;
    // Both byte orders of classic TIFF (*) and BigTIFF (+). The signatures hold a NUL, hence
    // memcmp with a length.
    if (got >= 4 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0 ||
                     std::memcmp(h, "II+\0", 4) == 0 || std::memcmp(h, "MM\0+", 4) == 0)) {
        return &ReadTiffHeader;
    }
    if (got >= 8 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) return &ReadPngHeader;
    if (got >= 1 && h[0] == 0x0A) return &ReadPcxHeader;
    if (got >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)) {
        return &ReadGifHeader;
    }
    if (got >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0) {
        return &ReadWebpHeader;
    }
    if (IsHeifFileType(h, got)) return &ReadHeifHeader;
    return nullptr;
}

std::optional<PictureHeader> ReadAnyHeader(std::FILE* file, long long size) {
    unsigned char head[kRecogniseBytes] = {};
    if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    // The step receives the file positioned after the bytes read here, not at its start.
    if (const HeaderStep step = HeaderStepFor(head, got)) return step(file, size);
    return ReadPhotoCdHeader(file, size);
}

std::optional<PictureHeader> ReadPictureHeader(const std::string& path) {
    const UniqueFile file = OpenSource(path);
    if (!file) return std::nullopt;
    return ReadAnyHeader(file.get(), FileSize(file.get()));
}

std::optional<PictureSize> ReadPictureSize(const std::string& path) {
    const std::optional<PictureHeader> header = ReadPictureHeader(path);
    if (!header) return std::nullopt;
    return PictureSize{header->width, header->height};
}

std::uint64_t PictureWorkingBytes(const std::string& path, unsigned copies) {
    const std::optional<PictureSize> size = ReadPictureSize(path);
    if (!size) return 0;
    // Widened before multiplying: 70000 x 70000 is 4900000000, more than 32 bits hold.
    const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
    if (pixels > static_cast<std::uint64_t>(kMaxPixels)) return 0;
    // Four bytes a pixel for each copy: 1000 x 500 with 2 copies gives 4000000. A result of 0 can
    // also mean an unreadable header or too many pixels.
    return pixels * 4 * copies;
}

}  // namespace varnel
