#include <algorithm>
#include <optional>

#include "converter/convert_picture.h"
#include "converter/converter.h"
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
    const std::optional<PictureHeader> header = ReadPictureHeader(source);
    if (!header) return 0;
    const std::uint64_t pixels = std::uint64_t{header->width} * header->height;
    if (pixels == 0 || pixels > static_cast<std::uint64_t>(kMaxPixels)) return 0;
    const std::uint64_t decoded = pixels * 4;
    // Within kMaxPixels, so each side fits in an int.
    const ResizedSize output = ResizedSizeOf(settings.resize, static_cast<int>(header->width),
                                             static_cast<int>(header->height));
    const std::uint64_t written = EncoderBytesPerPixel(settings) *
                                  static_cast<std::uint64_t>(output.width) *
                                  static_cast<std::uint64_t>(output.height);
    // The reader's own peak comes before the picture is handed on, and is over by the time the
    // writer starts.
    const std::uint64_t decoding =
        pixels * static_cast<std::uint64_t>(std::max(header->decodeBytesPerPixel, 4));
    return std::max(decoding, decoded + std::max(decoded, written));
}

}  // namespace varnel
