/*
 * Learns a picture's size, depth and transparency from its header. The first bytes choose a header
 * step from the reader table, and that step then reads the open file itself. A failure travels up
 * as an empty optional, which the working-memory estimate turns into 0.
 */
#include "converter/picture_size.h"

#include "codecs/headers/header_steps.h"
#include "codecs/reader_table.h"
#include "codecs/readers/source_file.h"
#include "converter/converter.h"

namespace varnel {

// The first entry that recognises the bytes wins, so the table's order decides between overlapping
// tests. A null result sends ReadAnyHeader on to Photo CD.
HeaderStep HeaderStepFor(const unsigned char* head, std::size_t got) {
    for (const ReaderEntry& entry : AllReaders()) {
        if (entry.recognise(head, got)) return entry.header;
    }
    return nullptr;
}

std::optional<PictureHeader> ReadAnyHeader(std::FILE* file, long long size) {
    unsigned char head[kRecogniseBytes] = {};
    if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    const std::size_t got = std::fread(head, 1, sizeof head, file);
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
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
    const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
    // 0 therefore means unreadable or too large. Within the limit, 4000 x 3000 with 2 copies gives
    // 96,000,000 bytes.
    if (pixels > static_cast<std::uint64_t>(kMaxPixels)) return 0;
    return pixels * 4 * copies;
}

}  // namespace varnel
