#include <algorithm>
#include <optional>

#include "converter/convert_picture.h"
#include "converter/picture_size.h"
#include "converter/resize.h"

namespace varnel {
namespace {

// What a writer holds while it encodes, besides the picture it is given, per pixel of that
// picture: a converted copy at most for JPEG, PNG, BMP and TIFF; the WebP and AVIF encoders'
// own pictures and buffers, as measured on photographs of 4 and 16 megapixels (peaks of 16, 31
// and 25 bytes a pixel with the decoded picture).
std::uint64_t EncoderBytesPerPixel(const ConversionSettings& settings) {
    switch (settings.format) {
        case OutputFormat::WebP:
            return settings.lossless ? 28 : 14;
        case OutputFormat::Avif:
            return 24;
        default:
            return 4;
    }
}

}  // namespace

std::uint64_t ConversionWorkingBytes(const std::string& source,
                                     const ConversionSettings& settings) {
    const std::uint64_t decoded = PictureWorkingBytes(source, 1);
    const std::optional<PictureSize> size = ReadPictureSize(source);
    if (decoded == 0 || !size) return 0;
    // Within kMaxPixels (decoded is not 0), so each side fits in an int.
    const ResizedSize output = ResizedSizeOf(settings.resize, static_cast<int>(size->width),
                                             static_cast<int>(size->height));
    const std::uint64_t written = EncoderBytesPerPixel(settings) *
                                  static_cast<std::uint64_t>(output.width) *
                                  static_cast<std::uint64_t>(output.height);
    return decoded + std::max(decoded, written);
}

}  // namespace varnel
