/*
 * Runs each conversion in the same order: check the arguments, decode the source into a
 * RasterImage, prepare a writer for the target, encode. The first step to fail decides the
 * ConvertResult, and a decoding failure is handed on unchanged. Image and writer are locals of the
 * call, so both are gone when it returns.
 */
#include "codecs/writers/bmp_writer.h"
#include "codecs/writers/jpeg_writer.h"
#include "codecs/writers/png_writer.h"
#include "codecs/writers/tiff_writer.h"
#include "converter/converter.h"
#include "converter/decode.h"

namespace varnel {

// Takes an int, so a number that is no ConvertResult still gets a text. The strings are literals;
// callers do not free them.
const char* ConvertResultText(int result) {
    switch (result) {
        case ConvertOk:
            return "converted";
        case ConvertNoSource:
            return "no such source";
        case ConvertUnreadable:
            return "unreadable source";
        case ConvertWriteFailed:
            return "target not written";
        case ConvertOutOfMemory:
            return "out of memory";
        case ConvertBadArguments:
            return "bad arguments";
        default:
            return "unknown result";
    }
}

namespace {

// Runs a prepared writer to the end; the writer is closed on every path by its destructor.
ConvertResult Finish(bool prepared, ImageWriter& writer) {
    // Encode runs only after a successful Prepare; a failure of either gives the same result.
    return prepared && writer.Encode() ? ConvertOk : ConvertWriteFailed;
}

}  // namespace

ConvertResult ConvertToJpeg(const std::string& source, const std::string& target, bool greyscale,
                            int quality, bool optimize, int smoothing) {
    // Checked before the source is opened. Quality 0 is refused, while smoothing 0 passes.
    if (source.empty() || target.empty() || quality < 1 || quality > 100 || smoothing < 0 ||
        smoothing > 100) {
        return ConvertBadArguments;
    }
    RasterImage image;
    if (const ConvertResult decoded = DecodeImageFile(source, image); decoded != ConvertOk) {
        return decoded;
    }
    // Declared after the image and so destroyed before it: the pixels outlive the writer.
    JpegWriter writer;
    return Finish(writer.Prepare(target, image, quality, greyscale, optimize, smoothing), writer);
}

ConvertResult ConvertToBmp(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty()) return ConvertBadArguments;
    RasterImage image;
    if (const ConvertResult decoded = DecodeImageFile(source, image); decoded != ConvertOk) {
        return decoded;
    }
    RasterImage converted;
    const bool is24 = image.bitsPerPixel() == 24;
    // A 24-bit image goes to the writer as it is; any other depth is first converted into a second
    // image. A failure here ends the call before a writer exists.
    if (!is24 && !ConvertDepth(image, converted, 24)) return ConvertWriteFailed;
    BmpWriter writer;
    return Finish(writer.Prepare(target, is24 ? image : converted, 24), writer);
}

ConvertResult ConvertToTiff(const std::string& source, const std::string& target, bool greyscale) {
    if (source.empty() || target.empty()) return ConvertBadArguments;
    RasterImage image;
    if (const ConvertResult decoded = DecodeImageFile(source, image); decoded != ConvertOk) {
        return decoded;
    }
    TiffWriter writer;
    return Finish(writer.Prepare(target, image, greyscale ? 8 : 24), writer);
}

ConvertResult ConvertToPng(const std::string& source, const std::string& target, int bitsPerPixel) {
    // 24 is the one depth accepted; any other value is a bad argument, not a request to convert.
    if (source.empty() || target.empty() || bitsPerPixel != 24) return ConvertBadArguments;
    RasterImage image;
    if (const ConvertResult decoded = DecodeImageFile(source, image); decoded != ConvertOk) {
        return decoded;
    }
    PngWriter writer;
    return Finish(writer.Prepare(target, image), writer);
}

}  // namespace varnel
