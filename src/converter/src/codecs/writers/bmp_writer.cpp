/*
 * Streams a 24-bit picture into a BMP file through a TargetFile. Prepare checks the depth and
 * creates the target, Encode writes the header and then the rows, and only its final Commit
 * completes the file; Close discards the target. The picture is borrowed, so it must stay alive
 * until Encode returns.
 */
#include "codecs/writers/bmp_writer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel {
namespace {

constexpr std::size_t kHeaderBytes = 54;

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Low half first gives little-endian order: 0x12345678 is stored as 78 56 34 12.
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

std::array<std::uint8_t, kHeaderBytes> Header(const RasterImage& image, std::uint32_t fileSize) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    h[0] = 'B';
    h[1] = 'M';
    Put32(&h[2], fileSize);
    Put32(&h[10], kHeaderBytes);
    Put32(&h[14], 40);
    Put32(&h[18], static_cast<std::uint32_t>(image.width()));
    Put32(&h[22], static_cast<std::uint32_t>(image.height()));
    Put16(&h[26], 1);
    Put16(&h[28], 24);
    return h;  // compression, image size, resolutions and colour counts stay 0
}

}  // namespace

bool BmpWriter::Prepare(const std::string& target, const RasterImage& image, int bitsPerPixel) {
    Close();
    if (bitsPerPixel != 24 || image.bitsPerPixel() != 24 || image.empty()) return false;
    image_ = &image;
    return file_.Create(target);
}

bool BmpWriter::Encode() {
    if (image_ == nullptr) return false;
    const RasterImage& image = *image_;
    // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and gets (15 + 3) / 4 * 4 = 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(image.width()) * 3 + 3) / 4 * 4;
    const std::uint64_t fileSize = std::uint64_t{rowBytes} * image.height() + kHeaderBytes;
    // The header's size field has 32 bits, so a larger file is refused before anything is written.
    if (fileSize > UINT32_MAX) return false;
    const auto header = Header(image, static_cast<std::uint32_t>(fileSize));
    if (!file_.Write(header.data(), header.size())) return false;
    // One buffer serves all rows; the loop never writes its padding bytes, which therefore stay 0.
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        const std::uint8_t* in = image.Row(y);
        for (int x = 0; x < image.width(); ++x, in += 3) {
            row[3 * x] = in[2];
            row[3 * x + 1] = in[1];
            row[3 * x + 2] = in[0];
        }
        if (!file_.Write(row.data(), row.size())) return false;
    }
    return file_.Commit();
}

void BmpWriter::Close() {
    file_.Discard();
    image_ = nullptr;
}

}  // namespace varnel
