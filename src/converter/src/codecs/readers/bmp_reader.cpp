/*
 * Reads 24-bit BMP files into a red, green, blue image. Recognise opens the file, parses its
 * headers into layout_ and keeps a pointer to the caller's image, which must stay alive until
 * Decode has filled it. Decode checks the sizes, allocates the image, copies the rows and closes.
 * Without a successful Recognise before it, Decode returns false.
 */
#include "codecs/readers/bmp_reader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace varnel {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kOs2Header = 12;
constexpr std::size_t kWindowsHeader = 40;

std::int32_t LeSigned32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(Le32(p));
}

bool ParseOs2(const std::uint8_t* info, BmpLayout& layout) {
    // These sizes are unsigned 16-bit values, so a negative height cannot occur and rows are
    // bottom-up.
    layout.width = Le16(info + 4);
    layout.height = Le16(info + 6);
    layout.topDown = false;
    return Le16(info + 10) == 24 && layout.width >= 1 && layout.height >= 1;
}

bool ParseWindows(const std::uint8_t* info, BmpLayout& layout) {
    const std::int32_t width = LeSigned32(info + 4);
    // Held in 64 bits so that negating -2147483648 is defined; the result, 2147483648, is then
    // refused as larger than INT32_MAX.
    const std::int64_t height = LeSigned32(info + 8);
    const std::uint32_t compression = Le32(info + 16);
    if (width < 1 || height == 0 || compression > 3) return false;
    // Compression 1 and 2 imply 8 and 4 bits whatever the depth field says, so both are refused by
    // the next test.
    const int depth = compression == 1 ? 8 : compression == 2 ? 4 : Le16(info + 14);
    if (depth != 24) return false;
    const std::int64_t rows = height < 0 ? -height : height;
    if (rows > INT32_MAX) return false;
    layout.width = width;
    layout.height = static_cast<int>(rows);
    layout.topDown = height < 0;
    return true;
}

// Length of one file row: 24-bit pixels padded to a multiple of 4 bytes.
std::size_t FileRowBytes(int width) {
    // For width 3: (72 + 31) / 32 * 4 = 12 bytes, 9 of pixels and 3 of padding.
    return (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
}

}  // namespace

bool ParseBmpHeaders(const std::uint8_t* head, std::size_t headSize, long long fileSize,
                     BmpLayout& layout) {
    if (headSize < kFileHeader + kOs2Header) return false;
    if (!(head[0] == 'B' && (head[1] == 'M' || head[1] == 'A'))) return false;
    layout.dataOffset = Le32(head + 10);
    // The information block runs from byte 14 to the data offset and must lie inside the file.
    const long long blockSize = layout.dataOffset - static_cast<long long>(kFileHeader);
    if (blockSize < static_cast<long long>(kOs2Header) || layout.dataOffset > fileSize) {
        return false;
    }
    const std::uint8_t* info = head + kFileHeader;
    if (Le32(info) == kOs2Header) return ParseOs2(info, layout);
    // Any header size other than 12 is read with the 40-byte Windows field positions, so that many
    // bytes must be present.
    if (blockSize < static_cast<long long>(kWindowsHeader) ||
        headSize < kFileHeader + kWindowsHeader) {
        return false;
    }
    return ParseWindows(info, layout);
}

bool BmpReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    file_ = OpenSource(path);
    if (!file_) return false;
    fileSize_ = FileSize(file_.get());
    std::uint8_t head[kFileHeader + kWindowsHeader] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file_.get());
    if (fileSize_ < 0 || !ParseBmpHeaders(head, got, fileSize_, layout_)) return false;
    image_ = &image;
    return true;
}

bool BmpReader::Decode() {
    if (image_ == nullptr) return false;
    // Dividing the available bytes by the row length avoids a product that could overflow. Parsing
    // has ensured that width is at least 1 and that the data offset is not past the file's end.
    const std::size_t rowBytes = FileRowBytes(layout_.width);
    // Sizes are checked before any pixel memory is taken: the rows must fit in the file.
    const bool fits = PixelBytes(layout_.width, layout_.height, 24) != 0 &&
                      static_cast<unsigned long long>(fileSize_ - layout_.dataOffset) / rowBytes >=
                          static_cast<unsigned long long>(layout_.height);
    bool ok = fits && image_->Allocate(layout_.width, layout_.height, 24, 0) &&
              std::fseek(file_.get(), static_cast<long>(layout_.dataOffset), SEEK_SET) == 0;
    std::vector<std::uint8_t> row(ok ? rowBytes : 0);
    for (int i = 0; ok && i < layout_.height; ++i) {
        // A short read ends the loop with false; rows already copied stay in the image.
        ok = std::fread(row.data(), 1, rowBytes, file_.get()) == rowBytes;
        std::uint8_t* out = image_->Row(layout_.topDown ? i : layout_.height - 1 - i);
        for (int x = 0; ok && x < layout_.width; ++x, out += 3) {
            out[0] = row[3 * x + 2];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x];
        }
    }
    Close();
    return ok;
}

void BmpReader::Close() {
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
