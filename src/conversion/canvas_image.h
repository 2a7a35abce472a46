#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace conversion {

// The drawing surface's background: red 96, green 96, blue 96.
inline constexpr QRgb kCanvasBackground = 0xFF606060;

// A 24-bit canvas of the given size (each side at least 1) holding the picture
// drawn scaled into the whole of it: area-averaging when shrinking, smooth
// interpolation when enlarging. Transparent parts of the picture show the
// background colour.
QImage DrawOnCanvas(const QImage& picture, QSize size);

// The canvas as a complete 24-bit BMP file: 14-byte file header, 40-byte
// information header (positive height, so rows run bottom row first; resolution
// 0), then the rows bottom-up as blue, green, red bytes, each padded to a multiple
// of 4 bytes. Empty for a canvas too large for the file's 32-bit sizes, or when
// the memory for the file cannot be had.
QByteArray EncodeCanvasBmp(const QImage& canvas);

// Test seam, inert unless a test creates one: while it lives, the memory for a BMP
// file of more than maxBytes bytes cannot be had (its allocation throws, as on
// running out of memory), on every thread.
class ScopedCanvasByteLimit {
  public:
    explicit ScopedCanvasByteLimit(long long maxBytes);
    ~ScopedCanvasByteLimit();
    ScopedCanvasByteLimit(const ScopedCanvasByteLimit&) = delete;
    ScopedCanvasByteLimit& operator=(const ScopedCanvasByteLimit&) = delete;

  private:
    long long saved_;
};

}  // namespace conversion
