/*
 * Decodes a JPEG held in memory to RGB rows, at the smallest libjpeg scale that still covers the
 * size the caller's function asks for.
 */
#include "converter/jpeg_decode.h"

#include "codecs/jpeg_decoder.h"

namespace varnel {
JpegDecodeResult DecodeJpegScaled(const std::uint8_t* data, std::size_t size,
                                  const std::function<JpegSize(JpegSize)>& wantedFor,
                                  RgbRows& out) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return JpegDecodeResult::NotRead;
    JpegDecoder decoder;
    // Tells a picture over the pixel, scan or memory limit from one that could not be read.
    const auto failed = [&decoder] {
        return decoder.overLimit() ? JpegDecodeResult::Refused : JpegDecodeResult::NotRead;
    };
    if (!decoder.ReadHeader(data, size)) return failed();
    const JpegSize full{static_cast<int>(decoder.info().image_width),
                        static_cast<int>(decoder.info().image_height)};
    const JpegSize wanted = wantedFor(full);
    if (wanted.width < 1 || wanted.height < 1) return JpegDecodeResult::NotRead;
    // Must come before Start, which hands the cap to libjpeg.
    decoder.LimitWorkMemory(kMaxScaledDecodeMemory);
    // For 4000 x 3000 and a wanted 900 x 600, 1/8 gives 500 x 375, too small, and 1/4 gives 1000 x
    // 750, so 4 is used.
    if (!decoder.Start(JpegScaleCovering(full.width, full.height, wanted.width, wanted.height),
                       true, true))
        return failed();
    const jpeg_decompress_struct& info = decoder.info();
    if (info.output_components != 3 ||
        !out.Allocate(static_cast<int>(info.output_width), static_cast<int>(info.output_height))) {
        return JpegDecodeResult::NotRead;
    }
    if (!decoder.ReadRows([&out](int y) { return out.Row(y); })) return failed();
    return JpegDecodeResult::Decoded;
}

}  // namespace varnel
