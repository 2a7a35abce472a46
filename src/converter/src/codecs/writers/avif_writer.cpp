/*
 * Encodes a picture as AVIF in memory through libheif and hands the finished bytes to
 * WriteTargetFile, so a failed encoding never reaches the target. Encode builds an interleaved
 * libheif image, sets quality, speed and colour, compresses it into a context, attaches EXIF and
 * XMP to the resulting handle and has the context written out through CollectBytes. Context,
 * encoder, image, options and handle are held by HeifPtr, so an early return frees them.
 */
#include "codecs/writers/avif_writer.h"

#include <cstring>
#include <new>
#include <vector>

#include "codecs/heif_support.h"
#include "converter/output_files.h"
#include "tags/exif_orientation.h"

namespace varnel {
namespace {

bool Ok(const heif_error& error) {
    return HeifOk(error);
}

// Spreads 0..10 over the encoder's "speed" range; false when the encoder has no such range.
bool SetSpeed(heif_encoder* encoder, int speed) {
    // The parameter list ends with a null entry; a null list is treated like one without "speed".
    for (const heif_encoder_parameter* const* p = heif_encoder_list_parameters(encoder);
         p != nullptr && *p != nullptr; ++p) {
        if (std::strcmp(heif_encoder_parameter_get_name(*p), "speed") != 0) continue;
        int haveMin = 0, haveMax = 0, low = 0, high = 0, count = 0;
        const int* values = nullptr;
        // haveMin and haveMax tell whether low and high were filled in; without both bounds there
        // is nothing to spread the speed over.
        if (!Ok(heif_encoder_parameter_get_valid_integer_values(*p, &haveMin, &haveMax, &low, &high,
                                                                &count, &values)) ||
            !haveMin || !haveMax || high < low) {
            return false;
        }
        // Adding 5 before dividing by 10 rounds to the nearest step. For an encoder range of 0..9,
        // speed 5 gives 50 / 10 = 5, speed 6 gives 59 / 10 = 5 and speed 10 gives 95 / 10 = 9.
        const int value = low + ((high - low) * speed + 5) / 10;
        return Ok(heif_encoder_set_parameter_integer(encoder, "speed", value));
    }
    return false;
}

// The picture's pixels as libheif's interleaved 8-bit red-green-blue(-alpha) image.
heif_image* MakeImage(const Picture& source) {
    const bool alpha = source.hasAlpha && source.image.bitsPerPixel() == 32;
    RasterImage scratch;
    // Without alpha the pixels are brought to 24 bits; scratch is there to hold a converted copy,
    // so it has to live until the rows have been copied.
    const RasterImage* image = alpha ? &source.image : AtDepth(source.image, 24, scratch);
    heif_image* out = nullptr;
    if (image == nullptr ||
        !Ok(heif_image_create(image->width(), image->height(), heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                              &out))) {
        return nullptr;
    }
    // Takes ownership at once, so a failure to add or fetch the plane frees the image; the release
    // at the end passes it to the caller.
    HeifPtr<heif_image> owned(out);
    int stride = 0;
    std::uint8_t* plane = nullptr;
    if (!Ok(heif_image_add_plane(out, heif_channel_interleaved, image->width(), image->height(),
                                 8)) ||
        (plane = heif_image_get_plane(out, heif_channel_interleaved, &stride)) == nullptr) {
        return nullptr;
    }
    for (int y = 0; y < image->height(); ++y) {
        const std::uint8_t* in = image->Row(y);
        // libheif chooses its own stride, so rows are located by it and not by the picture's row
        // size. The cast comes before the product because an int could overflow: a stride of 40000
        // times row 60000 is 2.4 billion.
        std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(stride) * y;
        if (!alpha) {
            std::memcpy(row, in, image->rowBytes());
            continue;
        }
        for (int x = 0; x < image->width(); ++x, in += 4, row += 4) {
            // Alpha moves from first to last: bytes FF 10 20 30 become 10 20 30 FF.
            row[0] = in[1];
            row[1] = in[2];
            row[2] = in[3];
            row[3] = in[0];
        }
    }
    return owned.release();
}

// The source's colour codes, so that the pixels keep their meaning: its primaries and curve, with
// the matrix and range the encoder is given for its own conversion to YCbCr (BT.601, full).
bool SetColourCodes(heif_image* image, const ColourCodes& codes) {
    if (!codes.specified()) return true;
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (nclx == nullptr) return false;
    // The chain stops at the first code libheif rejects, and set then keeps the half-filled
    // profile off the image.
    const bool set =
        Ok(heif_nclx_color_profile_set_color_primaries(nclx, codes.primaries)) &&
        Ok(heif_nclx_color_profile_set_transfer_characteristics(nclx, codes.transfer)) &&
        Ok(heif_nclx_color_profile_set_matrix_coefficients(nclx, 6));
    nclx->full_range_flag = 1;
    // Codes libheif does not know are left out: the output then says nothing of its colour.
    const bool ok = !set || Ok(heif_image_set_nclx_color_profile(image, nclx));
    heif_nclx_color_profile_free(nclx);
    return ok;
}

// libheif may deliver the file in several pieces, so each call appends to the vector passed as
// userdata. A failed allocation is turned into an error value because an exception must not travel
// through the C interface that calls this.
heif_error CollectBytes(heif_context*, const void* data, size_t size, void* userdata) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(userdata);
    try {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), begin, begin + size);
    } catch (const std::bad_alloc&) {
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
    }
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Empty blocks are skipped and count as success; the first block libheif refuses ends the chain.
bool AddMetadata(heif_context* context, const heif_image_handle* handle,
                 const PictureMetadata& metadata) {
    const auto size = [](const std::vector<std::uint8_t>& block) {
        return static_cast<int>(block.size());
    };
    return (metadata.exif.empty() ||
            Ok(heif_context_add_exif_metadata(context, handle, metadata.exif.data(),
                                              size(metadata.exif)))) &&
           (metadata.xmp.empty() || Ok(heif_context_add_XMP_metadata(
                                        context, handle, metadata.xmp.data(), size(metadata.xmp))));
}

bool Encode(const Picture& source, const ConversionSettings& settings,
            std::vector<std::uint8_t>& bytes) {
    EnsureHeifInit();
    const HeifPtr<heif_context> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (context == nullptr || !Ok(heif_context_get_encoder_for_format(
                                  context.get(), heif_compression_AV1, &rawEncoder))) {
        return false;
    }
    const HeifPtr<heif_encoder> encoder(rawEncoder);
    const int quality = settings.quality == -1 ? kAvifDefaultQuality : settings.quality;
    const PictureMetadata& metadata = source.metadata;
    const bool tags = settings.keepMetadata;
    const HeifPtr<heif_image> image(MakeImage(source));
    const HeifPtr<heif_encoding_options> options(heif_encoding_options_alloc());
    // The order matters: image and options are tested for null before SetColourCodes and the
    // profile call use the image. A speed of -1 skips SetSpeed, whereas an asked-for speed the
    // encoder cannot take fails the encoding. The colour codes are applied even when metadata is
    // not kept; the ICC profile is not.
    if (!Ok(heif_encoder_set_lossy_quality(encoder.get(), quality)) ||
        (settings.speed != -1 && !SetSpeed(encoder.get(), settings.speed)) || image == nullptr ||
        options == nullptr || !SetColourCodes(image.get(), metadata.cicp) ||
        (tags && !metadata.icc.empty() &&
         !Ok(heif_image_set_raw_color_profile(image.get(), "prof", metadata.icc.data(),
                                              metadata.icc.size())))) {
        return false;
    }
    options->save_alpha_channel = source.hasAlpha ? 1 : 0;
    // The pixels are stored as the source held them; the rotation and mirror properties say how
    // to show them, as the kept EXIF Orientation does (1 once they have been turned upright).
    if (tags) {
        // The cast relies on heif_orientation numbering its values 1 to 8 as EXIF does.
        options->image_orientation =
            static_cast<heif_orientation>(FindExifOrientation(metadata.exif).value);
    }
    heif_image_handle* rawHandle = nullptr;
    if (!Ok(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                      &rawHandle))) {
        return false;
    }
    const HeifPtr<heif_image_handle> handle(rawHandle);
    // The tags belong to an encoded image, so they can be added only once the handle exists, and
    // must be in the context before it is written.
    if (tags && !AddMetadata(context.get(), handle.get(), metadata)) return false;
    // The 1 is the version of the heif_writer structure; &bytes below reaches CollectBytes as its
    // userdata.
    heif_writer writer{1, &CollectBytes};
    return Ok(heif_context_write(context.get(), &writer, &bytes));
}

}  // namespace

ConvertResult WriteAvif(const std::string& target, const Picture& picture,
                        const ConversionSettings& settings) {
    std::vector<std::uint8_t> bytes;
    if (picture.image.empty() || !Encode(picture, settings, bytes)) return ConvertWriteFailed;
    return WriteTargetFile(target, bytes.data(), bytes.size());
}

}  // namespace varnel
