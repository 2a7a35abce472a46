// ConvertPicture: one conversion of varnel-convert. The source is read by the wider set of
// readers (DecodeWideFile), turned upright, brought to sRGB and resized as the settings ask, its
// transparency kept where the output can hold it (PNG, TIFF, WebP, AVIF) or laid over the
// background colour (JPEG, BMP), and written atomically like every target of the converter.
#pragma once

#include <cstdint>
#include <string>

#include "converter/converter.h"
#include "converter/resize.h"

namespace varnel {

enum class OutputFormat { Jpeg, Png, Bmp, Tiff, WebP, Avif };

// How TIFF strips are compressed: LZW and deflate with the horizontal predictor; JPEG for RGB
// pictures (as YCbCr), grey and transparent ones being deflate-compressed instead (JPEG holds
// neither a palette nor alpha).
enum class TiffCompression { None, Lzw, Deflate, Jpeg };

struct ConversionSettings {
    OutputFormat format = OutputFormat::Jpeg;
    int quality = -1;                     // 1..100; -1 is the format's default (JPEG 85)
    bool greyscale = false;               // JPEG and TIFF: one grey channel
    int smoothing = 0;                    // JPEG: 0..100
    bool optimize = true;                 // JPEG: optimised Huffman tables
    bool lossless = false;                // WebP
    int speed = -1;                       // AVIF encoder speed; -1 is the encoder's default
    ResizeSpec resize;                    // nothing to do when !resize.active()
    std::uint32_t background = 0xFFFFFF;  // 0xRRGGBB under transparent pixels in JPEG and BMP
    bool keepMetadata = false;            // carry EXIF, XMP and the ICC profile into the output
    bool autoOrient = false;              // turn the pixels upright by the EXIF orientation
    bool toSrgb = false;                  // convert from the source's ICC profile to sRGB
    bool stripPrivate = false;            // kept tags lose location, serial numbers and owners
    bool pngInterlace = true;             // PNG: Adam7 interlacing
    int pngCompressionLevel = -1;         // PNG: zlib level 0..9; -1 is libpng's default
    TiffCompression tiffCompression = TiffCompression::None;  // TIFF; JPEG at `quality`
};

// The working memory ConvertPicture is estimated to take for source with settings, for the batch
// scheduler's memory budget: the decoded picture (4 bytes a pixel) and beside it the larger of a
// copy of its size (the picture turned, converted or resized) and what the writer holds for the
// output (the picture at its new size): 4 bytes a pixel of the output for JPEG, PNG, BMP and TIFF,
// 14 for WebP (28 lossless), 24 for AVIF; or the reader's own peak while it decodes, where that
// is larger (PictureHeader::decodeBytesPerPixel: HEIF and AVIF). 0 when the header gives no size
// or claims more than kMaxPixels.
std::uint64_t ConversionWorkingBytes(const std::string& source, const ConversionSettings& settings);

// The result codes of converter.h; -7 for settings out of range; ConvertOutOfMemory when memory
// ran out on the way (a pixel block, a codec's buffers). LastSourceDamage (decode.h) tells
// afterwards whether the source was whole.
ConvertResult ConvertPicture(const std::string& source, const std::string& target,
                             const ConversionSettings& settings);

// What the last ConvertPicture of the calling thread left out of the source on its own
// judgement, in words ("its broken ICC profile left out"); empty when nothing.
std::string LastConversionNote();

}  // namespace varnel
