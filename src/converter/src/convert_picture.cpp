#include "converter/convert_picture.h"

#include "alpha.h"
#include "converter/decode.h"
#include "orientation.h"
#include "to_srgb.h"
#include "writers/avif_writer.h"
#include "writers/bmp_writer.h"
#include "writers/jpeg_writer.h"
#include "writers/png_writer.h"
#include "writers/tiff_writer.h"
#include "writers/webp_writer.h"

namespace varnel {
namespace {

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

bool SettingsInRange(const ConversionSettings& s) {
    return (s.quality == -1 || InRange(s.quality, 1, 100)) && InRange(s.smoothing, 0, 100) &&
           (s.speed == -1 || InRange(s.speed, 0, 10)) && s.background <= 0xFFFFFF &&
           s.resize.width >= 0 && s.resize.height >= 0 && s.resize.percent >= 0 &&
           s.resize.longEdge >= 0;
}

// A grey TIFF has no room for alpha either.
bool HoldsTransparency(const ConversionSettings& s) {
    return s.format != OutputFormat::Jpeg && s.format != OutputFormat::Bmp &&
           !(s.format == OutputFormat::Tiff && s.greyscale);
}

// Runs a prepared writer to the end; the writer is closed on every path by its destructor.
ConvertResult Finish(bool prepared, ImageWriter& writer) {
    return prepared && writer.Encode() ? ConvertOk : ConvertWriteFailed;
}

ConvertResult Write(const std::string& target, Picture& picture, const ConversionSettings& s) {
    switch (s.format) {
        case OutputFormat::Jpeg: {
            JpegWriter writer;
            return Finish(writer.Prepare(target, picture.image, s.quality == -1 ? 100 : s.quality,
                                         s.greyscale, s.optimize, s.smoothing),
                          writer);
        }
        case OutputFormat::Png: {
            PngWriter writer;
            writer.SetAlpha(picture.hasAlpha);
            return Finish(writer.Prepare(target, picture.image), writer);
        }
        case OutputFormat::Bmp: {
            RasterImage converted;
            const RasterImage* image = AtDepth(picture.image, 24, converted);
            if (image == nullptr) return ConvertWriteFailed;
            BmpWriter writer;
            return Finish(writer.Prepare(target, *image, 24), writer);
        }
        case OutputFormat::Tiff: {
            TiffWriter writer;
            writer.SetAlpha(picture.hasAlpha);
            return Finish(writer.Prepare(target, picture.image, s.greyscale ? 8 : 24), writer);
        }
        case OutputFormat::WebP:
            return WriteWebP(target, picture, s);
        case OutputFormat::Avif:
            break;
    }
    return WriteAvif(target, picture, s);
}

}  // namespace

ConvertResult ConvertPicture(const std::string& source, const std::string& target,
                             const ConversionSettings& settings) {
    if (source.empty() || target.empty() || !SettingsInRange(settings)) {
        return ConvertBadArguments;
    }
    Picture picture;
    if (const ConvertResult decoded = DecodeWideFile(source, picture); decoded != ConvertOk) {
        return decoded;
    }
    if (settings.autoOrient && !ApplyOrientation(picture)) return ConvertWriteFailed;
    if (settings.toSrgb && !ConvertToSrgb(picture)) return ConvertWriteFailed;
    if (!ResizePicture(picture, settings.resize)) return ConvertWriteFailed;
    if (!HoldsTransparency(settings) && !FlattenOnto(picture, settings.background)) {
        return ConvertWriteFailed;
    }
    if (!settings.keepMetadata) picture.metadata = {};
    return Write(target, picture, settings);
}

}  // namespace varnel
