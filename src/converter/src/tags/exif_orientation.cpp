/*
 * Finds and changes the orientation value inside an EXIF block. FindExifOrientation walks the
 * first directory and returns the value with its byte offset and byte order; the two setters use
 * that offset to overwrite two bytes in place. Offset 0 stands for no usable tag, and
 * SetExifOrientation then builds a minimal block or hands the bytes to AddExifOrientation. A found
 * result holds only while the block keeps its layout.
 */
#include "tags/exif_orientation.h"

#include "tags/exiv2_tags.h"

namespace varnel {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
// Tag (2 bytes), type (2), number of values (4) and value field (4), hence the reads at entry + 2,
// + 4 and + 8.
constexpr std::size_t kEntryBytes = 12;

struct Block {
    const std::vector<std::uint8_t>& bytes;
    bool bigEndian;

    // False when the value would lie past the end.
    bool U16(std::size_t at, std::uint16_t& out) const {
        // Subtracting after the first test cannot wrap, whereas at + 2 could for a huge offset.
        if (at > bytes.size() || bytes.size() - at < 2) return false;
        out = bigEndian ? static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1])
                        : static_cast<std::uint16_t>(bytes[at + 1] << 8 | bytes[at]);
        return true;
    }
    bool U32(std::size_t at, std::uint32_t& out) const {
        std::uint16_t first = 0, second = 0;
        if (!U16(at, first) || !U16(at + 2, second)) return false;
        out = bigEndian ? (std::uint32_t{first} << 16 | second)
                        : (std::uint32_t{second} << 16 | first);
        return true;
    }
};

}  // namespace

ExifOrientation FindExifOrientation(const std::vector<std::uint8_t>& exif) {
    ExifOrientation found;
    if (exif.size() < 8) return found;
    const bool little = exif[0] == 'I' && exif[1] == 'I' && exif[2] == 42 && exif[3] == 0;
    const bool big = exif[0] == 'M' && exif[1] == 'M' && exif[2] == 0 && exif[3] == 42;
    if (!little && !big) return found;
    const Block block{exif, big};
    std::uint32_t directory = 0;
    std::uint16_t count = 0;
    if (!block.U32(4, directory) || !block.U16(directory, count)) return found;
    // The entries follow the count; directory + 2 fits, as the count was read from there.
    const std::size_t first = std::size_t{directory} + 2;
    // The whole directory must fit, which is why the loop ignores the results of its reads. With
    // 26 bytes and first = 10, (26 - 10) / 12 is 1: a count of 1 passes, a count of 2 does not.
    if ((exif.size() - first) / kEntryBytes < count) return found;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = first + i * kEntryBytes;
        std::uint16_t tag = 0, type = 0, value = 0;
        std::uint32_t values = 0;
        block.U16(entry, tag);
        if (tag != kOrientationTag) continue;
        block.U16(entry + 2, type);
        block.U32(entry + 4, values);
        block.U16(entry + 8, value);  // one SHORT sits at the start of the value field
        // An unusable Orientation entry ends the search with offset still 0; later duplicates are
        // not tried.
        if (type != kShortType || values != 1 || value < 1 || value > 8) return found;
        found.value = value;
        found.offset = entry + 8;
        found.bigEndian = big;
        return found;
    }
    return found;
}

void ResetExifOrientation(std::vector<std::uint8_t>& exif, const ExifOrientation& found) {
    if (found.offset == 0 || found.offset > exif.size() || exif.size() - found.offset < 2) return;
    exif[found.offset] = found.bigEndian ? 0 : 1;
    exif[found.offset + 1] = found.bigEndian ? 1 : 0;
}

bool SetExifOrientation(std::vector<std::uint8_t>& exif, int value) {
    if (value < 1 || value > 8) return false;
    const ExifOrientation found = FindExifOrientation(exif);
    if (found.offset != 0) {
        // A value of at most 8 fits in the low byte, so the other byte is 0: 6 is stored as 00 06
        // big-endian and 06 00 little-endian.
        exif[found.offset] = static_cast<std::uint8_t>(found.bigEndian ? 0 : value);
        exif[found.offset + 1] = static_cast<std::uint8_t>(found.bigEndian ? value : 0);
        return true;
    }
    if (value == 1) return true;
    if (!exif.empty()) return AddExifOrientation(exif, value);
    // "II", 42, the directory at 8: one entry (Orientation, SHORT, 1 value), no next directory.
    exif = {'I',
            'I',
            42,
            0,
            8,
            0,
            0,
            0,
            1,
            0,
            0x12,
            0x01,
            3,
            0,
            1,
            0,
            0,
            0,
            static_cast<std::uint8_t>(value),
            0,
            0,
            0,
            0,
            0,
            0,
            0};
    return true;
}

}  // namespace varnel
