#include "converter/convert_picture.h"

#include <algorithm>
#include <utility>

#include "batch/memory_note.h"
#include "codecs/writers/avif_writer.h"
#include "codecs/writers/bmp_writer.h"
#include "codecs/writers/jpeg_writer.h"
#include "codecs/writers/png_writer.h"
#include "codecs/writers/tiff_writer.h"
#include "codecs/writers/webp_writer.h"
#include "converter/decode.h"
#include "pixels/alpha.h"
#include "pixels/colour_codes.h"
#include "pixels/orientation.h"
#include "pixels/to_srgb.h"
#include "tags/exif_orientation.h"
#include "tags/exiv2_tags.h"
#include "tags/icc_check.h"
#include "tags/icc_space.h"
#include "tags/xmp_packet.h"

namespace varnel {
namespace {

// What the conversion on this thread left out on its own judgement (LastConversionNote).
thread_local std::string conversionNote;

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

// Hands the picture's tags to a writer that writes them, when there are any.
template <typename Writer>
void PassTags(Writer& writer, const Picture& picture) {
    if (!picture.metadata.empty()) writer.SetMetadata(picture.metadata);
}

// A grey picture with a grey profile, which grey JPEG, PNG and TIFF outputs keep with it.
bool GreyWithProfile(const Picture& picture) {
    return picture.image.bitsPerPixel() == 8 && picture.image.paletteCount() == 0 &&
           IccColourSpace(picture.metadata.icc) == kIccGrey;
}

// Whether the picture's colour is told by its codes alone (no profile), and they are not sRGB's:
// a colour picture from a HEIF or AVIF file with an nclx box of other primaries or another curve.
bool ColourByCodesOnly(const Picture& picture) {
    const bool grey = picture.image.bitsPerPixel() == 8 && picture.image.paletteCount() == 0;
    const ColourCodes& codes = picture.metadata.cicp;
    return !grey && picture.metadata.icc.empty() && codes.specified() && !CodesAreSrgb(codes);
}

// Outputs that hold a profile but not the codes (JPEG, PNG, WebP) get a profile made of the codes,
// unless the tags and profile are stripped; AVIF keeps the codes themselves. PQ and HLG, which no
// such profile can say, are noted. (PNG's cICP chunk would say the codes, but pngcheck does not
// know it yet.)
void DescribeColourByCodes(Picture& picture, const ConversionSettings& s) {
    if (!s.keepMetadata || (s.format != OutputFormat::Jpeg && s.format != OutputFormat::Png &&
                            s.format != OutputFormat::WebP)) {
        return;
    }
    const ColourCodes& codes = picture.metadata.cicp;
    picture.metadata.icc = IccProfileOfCodes(codes);
    if (picture.metadata.icc.empty() && CodesAreHdr(codes)) {
        if (!conversionNote.empty()) conversionNote += "; ";
        conversionNote += std::string("its ") + (codes.transfer == 16 ? "PQ" : "HLG") +
                          " colour left undescribed (no ICC profile can say it)";
    }
}

ConvertResult Write(const std::string& target, Picture& picture, const ConversionSettings& s) {
    const bool greyProfile = GreyWithProfile(picture) && s.format != OutputFormat::WebP &&
                             s.format != OutputFormat::Avif && s.format != OutputFormat::Bmp;
    // Grey JPEG holds grey pixels; grey TIFF too once it is written as grey levels (not as a
    // palette of colours, as --grey alone writes it), and grey PNG.
    KeepFittingProfile(picture.metadata,
                       greyProfile || (s.greyscale && s.format == OutputFormat::Jpeg));
    switch (s.format) {
        case OutputFormat::Jpeg: {
            JpegWriter writer;
            PassTags(writer, picture);
            return Finish(writer.Prepare(target, picture.image, s.quality == -1 ? 85 : s.quality,
                                         s.greyscale || greyProfile, s.optimize, s.smoothing),
                          writer);
        }
        case OutputFormat::Png: {
            PngWriter writer;
            PassTags(writer, picture);
            writer.SetAlpha(picture.hasAlpha);
            writer.SetLayout(s.pngInterlace, s.pngCompressionLevel);
            writer.SetGrey(greyProfile);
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
            PassTags(writer, picture);
            writer.SetAlpha(picture.hasAlpha);
            writer.SetGreyLevels(greyProfile);
            writer.SetCompression(s.tiffCompression, s.quality == -1 ? 85 : s.quality);
            return Finish(
                writer.Prepare(target, picture.image, s.greyscale || greyProfile ? 8 : 24), writer);
        }
        case OutputFormat::WebP:
            return WriteWebP(target, picture, s);
        case OutputFormat::Avif:
            break;
    }
    return WriteAvif(target, picture, s);
}

// The resize request against the picture's full size, which a reader that decodes at a reduced
// scale reports through the hint it is given.
class ResizeRequest {
  public:
    ResizeRequest(const ResizeSpec& spec, bool mayTurn) : spec_(spec), mayTurn_(mayTurn) {}

    // Decodes need to cover the result, turned or not when the picture may be turned later.
    DecodeHint Hint() {
        DecodeHint hint;
        if (!spec_.active()) return hint;
        hint.least = [this](int width, int height, int& leastWidth, int& leastHeight) {
            full_ = {width, height};
            const ResizedSize size = ResizedSizeOf(spec_, width, height);
            const ResizedSize turned = ResizedSizeOf(spec_, height, width);
            leastWidth = mayTurn_ ? std::max(size.width, turned.height) : size.width;
            leastHeight = mayTurn_ ? std::max(size.height, turned.width) : size.height;
        };
        return hint;
    }
    void Decoded(const Picture& picture) {
        decoded_ = {picture.image.width(), picture.image.height()};
    }
    // Resizes the picture (perhaps turned since it was decoded) to the size the full picture
    // would have been given.
    bool Apply(Picture& picture) const {
        if (full_.width == 0) return ResizePicture(picture, spec_);
        ResizedSize full = full_;
        const bool turned = decoded_.width != decoded_.height &&
                            picture.image.width() == decoded_.height &&
                            picture.image.height() == decoded_.width;
        if (turned) std::swap(full.width, full.height);
        const ResizedSize size = ResizedSizeOf(spec_, full.width, full.height);
        return ResamplePicture(picture, size.width, size.height);
    }

  private:
    const ResizeSpec& spec_;
    bool mayTurn_;
    ResizedSize full_;
    ResizedSize decoded_;
};

// The conversion itself; ConvertPicture tells a failure for want of memory from the others.
ConvertResult Convert(const std::string& source, const std::string& target,
                      const ConversionSettings& settings) {
    Picture picture;
    ResizeRequest resize(settings.resize, settings.autoOrient);
    const DecodeHint hint = resize.Hint();
    if (const ConvertResult decoded = DecodeWideFile(source, picture, hint); decoded != ConvertOk) {
        return decoded;
    }
    resize.Decoded(picture);
    // A profile lcms2 cannot use is neither passed on nor applied: as though the file had none.
    if ((settings.keepMetadata || settings.toSrgb) && DropUnusableProfile(picture.metadata)) {
        conversionNote = "its broken ICC profile left out";
    }
    // These steps fail only when memory cannot be had.
    if (settings.autoOrient && !ApplyOrientation(picture)) return ConvertOutOfMemory;
    if (settings.toSrgb && !ConvertToSrgb(picture)) return ConvertOutOfMemory;
    if (!resize.Apply(picture)) return ConvertWriteFailed;
    if (!HoldsTransparency(settings) && !FlattenOnto(picture, settings.background)) {
        return ConvertOutOfMemory;
    }
    // Told before the tags go: a profile the source gave describes the colour, stripped or not.
    const bool colourByCodes = ColourByCodesOnly(picture);
    if (!settings.keepMetadata) {
        const ColourCodes cicp = picture.metadata.cicp;  // what the pixels mean, not a tag
        picture.metadata = {};
        picture.metadata.cicp = cicp;
    }
    if (colourByCodes) DescribeColourByCodes(picture, settings);
    NormaliseXmpEncoding(picture.metadata.xmp);
    if (settings.keepMetadata && settings.stripPrivate) StripPrivateTags(picture.metadata);
    // The kept EXIF block says how the pixels stand, as every output with tags passes it on (and
    // TIFF and AVIF outputs say it in their own fields): a turn the reader knows of apart from the
    // block goes into it.
    if (settings.keepMetadata && picture.orientation >= 1 && picture.orientation <= 8) {
        SetExifOrientation(picture.metadata.exif, picture.orientation);
    }
    return Write(target, picture, settings);
}

}  // namespace

std::string LastConversionNote() {
    return conversionNote;
}

ConvertResult ConvertPicture(const std::string& source, const std::string& target,
                             const ConversionSettings& settings) {
    if (source.empty() || target.empty() || !SettingsInRange(settings)) {
        return ConvertBadArguments;
    }
    ClearMemoryShortage();
    conversionNote.clear();
    const ConvertResult result = Convert(source, target, settings);
    const bool failed = result == ConvertUnreadable || result == ConvertWriteFailed;
    return failed && MemoryShortageNoted() ? ConvertOutOfMemory : result;
}

}  // namespace varnel
