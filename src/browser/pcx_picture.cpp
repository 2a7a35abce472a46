/*
 * Turns PCX bytes in memory into a QImage: the converter decodes them, AtDepth supplies a 24-bit
 * picture, and ToQImage copies it into Qt's memory. A failure at any step ends in a null image.
 * The thread-local flag that NewImage reads lets ScopedPictureAllocationFailure make that last
 * allocation fail.
 */
#include "browser/pcx_picture.h"

#include <cstring>

#include "converter/decode.h"

namespace {

// Set while a ScopedPictureAllocationFailure lives on this thread.
thread_local bool failAllocation = false;

QImage NewImage(int width, int height) {
    if (failAllocation) return {};
    return QImage(width, height, QImage::Format_RGB888);
}

// A null image when the picture's memory cannot be had.
QImage ToQImage(const varnel::RasterImage& picture) {
    QImage image = NewImage(picture.width(), picture.height());
    if (image.isNull()) return {};
    // Rows are copied one by one because QImage pads its lines to 4 bytes: 5 pixels are 15 bytes
    // in a 16-byte line.
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(image.scanLine(y), picture.Row(y), picture.rowBytes());
    }
    return image;
}

}  // namespace

QImage DecodePcxBytes(const QByteArray& bytes) {
    if (bytes.isEmpty() || static_cast<unsigned char>(bytes.front()) != 0x0A) return {};
    varnel::RasterImage image;
    if (varnel::DecodePcxMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size()),
                                image) != varnel::ConvertOk) {
        return {};
    }
    varnel::RasterImage rgb;
    const varnel::RasterImage* picture = varnel::AtDepth(image, 24, rgb);
    return picture != nullptr ? ToQImage(*picture) : QImage();
}

ScopedPictureAllocationFailure::ScopedPictureAllocationFailure() : saved_(failAllocation) {
    failAllocation = true;
}

ScopedPictureAllocationFailure::~ScopedPictureAllocationFailure() {
    // Restoring the saved value, not false, lets these objects nest.
    failAllocation = saved_;
}
