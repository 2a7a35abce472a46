/*
 * Paints a picture onto an opaque canvas and encodes that canvas as BMP file bytes. DrawOnCanvas
 * reports failure with a null image, which EncodeCanvasBmp turns into empty bytes, so a caller can
 * chain the two and check once. The file's memory comes from AllocateBmp, whose limit is one
 * process-wide atomic that ScopedCanvasByteLimit swaps in and out.
 */
#include "conversion/canvas_image.h"

#include <QPainter>
#include <atomic>
#include <cstdint>
#include <limits>
#include <new>

namespace conversion {
namespace {

// The largest BMP file whose memory can be had; negative means no limit (set by
// ScopedCanvasByteLimit only).
std::atomic<long long> canvasByteLimit{-1};

// Zero-filled memory for a BMP file; throws std::bad_alloc when it cannot be had.
QByteArray AllocateBmp(qsizetype bytes) {
    const long long limit = canvasByteLimit.load(std::memory_order_relaxed);
    if (limit >= 0 && bytes > limit) throw std::bad_alloc();
    return QByteArray(bytes, '\0');
}

// Writing byte by byte gives the file's little-endian order on any processor.
void PutLe16(char* at, std::uint16_t value) {
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

void PutLe32(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

QImage DrawOnCanvas(const QImage& picture, QSize size) {
    // Zero or negative sides are raised to 1.
    const QSize canvasSize = size.expandedTo(QSize(1, 1));
    QImage canvas(canvasSize, QImage::Format_RGB32);
    if (canvas.isNull()) return {};
    canvas.fill(kCanvasBackground);
    if (picture.isNull()) return canvas;
    const QImage scaled =
        picture.size() == canvasSize
            ? picture
            : picture.scaled(canvasSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A failed scaling gives a null image, unlike a null picture, which gives the bare background.
    if (scaled.isNull()) return {};
    QPainter painter(&canvas);
    painter.drawImage(0, 0, scaled);
    return canvas;
}

QByteArray EncodeCanvasBmp(const QImage& canvas) {
    if (canvas.isNull()) return {};
    // The row loop reads each pixel as a QRgb, so the layout must be 32-bit here.
    const QImage rgb = canvas.convertToFormat(QImage::Format_RGB32);
    const std::int64_t width = rgb.width();
    const std::int64_t height = rgb.height();
    // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and takes 16.
    const std::int64_t rowBytes = (width * 3 + 3) / 4 * 4;
    const std::int64_t pixelBytes = rowBytes * height;
    const std::int64_t fileBytes = 54 + pixelBytes;
    // The sizes are worked out in 64 bits and checked here, before the casts below narrow them.
    if (fileBytes > std::numeric_limits<std::uint32_t>::max() ||
        fileBytes > std::numeric_limits<qsizetype>::max()) {
        return {};
    }
    QByteArray bytes;
    try {
        // The zero fill matters: row padding and the header fields not set below keep it.
        bytes = AllocateBmp(static_cast<qsizetype>(fileBytes));
    } catch (const std::bad_alloc&) {
        return {};
    }
    char* out = bytes.data();
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out + 2, static_cast<std::uint32_t>(fileBytes));
    PutLe32(out + 10, 54);
    PutLe32(out + 14, 40);
    PutLe32(out + 18, static_cast<std::uint32_t>(width));
    PutLe32(out + 22, static_cast<std::uint32_t>(height));
    PutLe16(out + 26, 1);
    PutLe16(out + 28, 24);
    PutLe32(out + 30, 0);
    PutLe32(out + 34, static_cast<std::uint32_t>(pixelBytes));
    // Resolution, colours used and important colours stay 0.
    for (std::int64_t y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(y)));
        // Picture row 0 goes last: with a height of 3 it starts at 54 + 2 * rowBytes.
        char* row = out + 54 + (height - 1 - y) * rowBytes;
        for (std::int64_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<char>(qBlue(line[x]));
            row[3 * x + 1] = static_cast<char>(qGreen(line[x]));
            row[3 * x + 2] = static_cast<char>(qRed(line[x]));
        }
    }
    return bytes;
}

// A negative argument becomes 0, because a negative stored value would mean no limit. The earlier
// limit is kept for the destructor, so nested objects must end in reverse order.
ScopedCanvasByteLimit::ScopedCanvasByteLimit(long long maxBytes)
    : saved_(canvasByteLimit.exchange(maxBytes < 0 ? 0 : maxBytes)) {}

ScopedCanvasByteLimit::~ScopedCanvasByteLimit() {
    canvasByteLimit.store(saved_);
}

}  // namespace conversion
