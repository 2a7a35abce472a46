/*
 * Builds WebP, HEIF and AVIF pictures with their tags in memory, and decodes such files with
 * libwebp and libheif directly, so that tests can check the converter against something other than
 * its own readers. Pixels start from PatternRgba; PatternSamples widens them to deeper samples,
 * which EncodeHeif turns into a libheif image, encodes, tags and collects as bytes. AddWebpChunks
 * and WithoutAlphaSize work on finished files instead, one adding tags and the other editing a box
 * in place. The public HEIF functions report failure as an empty result, so a caller should check
 * for that before comparing.
 */
#include "webp_heif_fixtures.h"

#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace varnel::test {
namespace {

// Writes the most significant byte first, as ICC profiles need: 0x02100000 becomes 02 10 00 00.
void PutBe32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}
bool Ok(const heif_error& error) {
    return error.code == heif_error_Ok;
}

// The overloads choose the release function from the pointer's type, so one deleter serves every
// libheif object used here. unique_ptr does not call it for null. Locals are destroyed in reverse
// order, so a context declared first outlives the handles and images made after it.
struct HeifFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
    void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
};
template <typename T>
using Heif = std::unique_ptr<T, HeifFree>;

// The write callback for heif_context_write. It appends, so output handed over in several pieces
// stays in order. The userdata must point to a Bytes.
heif_error Collect(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<Bytes*>(userdata);
    out->insert(out->end(), static_cast<const std::uint8_t*>(data),
                static_cast<const std::uint8_t*>(data) + size);
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Fills one plane of the image with every channels-th sample from first.
void FillPlane(heif_image* image, heif_channel channel, const HeifSpec& spec, int channels,
               int first) {
    // The stride is in bytes and may be larger than a row of samples, so each row's start is
    // worked out from it and not from the width.
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, channel, &stride);
    for (int y = 0; y < spec.height; ++y) {
        std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(stride) * y;
        for (int x = 0; x < spec.width; ++x) {
            // With grey and alpha interleaved, channels is 2 and first is 0 or 1: the alpha of
            // pixel 3 in row 0 is sample 3 * 2 + 1 = 7.
            const std::uint16_t v =
                spec.samples[static_cast<std::size_t>((y * spec.width + x) * channels + first)];
            // Deeper samples take two bytes, low byte first: 0x0123 is stored as 23 01.
            if (spec.bits > 8) {
                row[2 * x] = static_cast<std::uint8_t>(v);
                row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            } else {
                row[x] = static_cast<std::uint8_t>(v);
            }
        }
    }
}

// Expects one grey sample per pixel, or grey and alpha in pairs. The caller owns the returned
// image; null means libheif refused a step.
heif_image* MakeMonochromeImage(const HeifSpec& spec) {
    heif_image* image = nullptr;
    if (!Ok(heif_image_create(spec.width, spec.height, heif_colorspace_monochrome,
                              heif_chroma_monochrome, &image))) {
        return nullptr;
    }
    // Holds the image so that the early returns below free it; release() at the end hands it to
    // the caller.
    Heif<heif_image> owned(image);
    const int channels = spec.alpha ? 2 : 1;
    if (!Ok(heif_image_add_plane(image, heif_channel_Y, spec.width, spec.height, spec.bits)) ||
        (spec.alpha && !Ok(heif_image_add_plane(image, heif_channel_Alpha, spec.width, spec.height,
                                                spec.bits)))) {
        return nullptr;
    }
    FillPlane(image, heif_channel_Y, spec, channels, 0);
    if (spec.alpha) FillPlane(image, heif_channel_Alpha, spec, channels, 1);
    return owned.release();
}

// Expects RGB or RGBA samples in spec.samples, or the grey layout when monochrome is set. The
// caller owns the result, which is null on failure.
heif_image* MakeHeifImage(const HeifSpec& spec) {
    if (spec.monochrome) return MakeMonochromeImage(spec);
    const bool deep = spec.bits > 8;
    // The chroma fixes the byte layout the loop below must write: one byte a sample up to 8 bits,
    // otherwise two with the low byte first, as the LE in the names says.
    const heif_chroma chroma =
        deep
            ? (spec.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
            : (spec.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* image = nullptr;
    if (!Ok(heif_image_create(spec.width, spec.height, heif_colorspace_RGB, chroma, &image))) {
        return nullptr;
    }
    Heif<heif_image> owned(image);
    if (!Ok(heif_image_add_plane(image, heif_channel_interleaved, spec.width, spec.height,
                                 spec.bits))) {
        return nullptr;
    }
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int channels = spec.alpha ? 4 : 3;
    for (int y = 0; y < spec.height; ++y) {
        std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(stride) * y;
        // Counts samples, not pixels, because colours and alpha share one interleaved plane: an
        // RGBA row of 10 pixels has 40 steps.
        for (int i = 0; i < spec.width * channels; ++i) {
            const std::uint16_t v =
                spec.samples[static_cast<std::size_t>(y * spec.width * channels + i)];
            if (deep) {
                row[2 * i] = static_cast<std::uint8_t>(v);
                row[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            } else {
                row[i] = static_cast<std::uint8_t>(v);
            }
        }
    }
    // The type "prof" marks an unrestricted ICC profile. It is attached to the image before
    // encoding because the encoder takes the profile from there.
    if (!spec.metadata.icc.empty() &&
        !Ok(heif_image_set_raw_color_profile(image, "prof", spec.metadata.icc.data(),
                                             spec.metadata.icc.size()))) {
        return nullptr;
    }
    return owned.release();
}

}  // namespace

Bytes PatternRgba(int width, int height) {
    const Bytes rgb = PatternRgb(width, height);
    Bytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 3 * static_cast<std::size_t>(y * width + x);
            rgba.insert(rgba.end(), rgb.begin() + static_cast<std::ptrdiff_t>(at),
                        rgb.begin() + static_cast<std::ptrdiff_t>(at + 3));
            // The cast wraps at 256: x = 7, y = 0 gives 259, stored as 3. The top left pixel has
            // alpha 0 yet keeps its pattern colour, which lets tests see whether hidden colours
            // survive.
            rgba.push_back(static_cast<std::uint8_t>(x * 37 + y * 11));
        }
    }
    return rgba;
}

Bytes RgbaToArgb(const Bytes& rgba) {
    Bytes argb;
    // The condition asks for a whole pixel, so one to three bytes left over at the end are
    // ignored, and empty input gives empty output.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        argb.insert(argb.end(), {rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return argb;
}

// Drops alpha without blending, so colours under transparent pixels come through as they are.
Bytes RgbaToRgb(const Bytes& rgba) {
    Bytes rgb;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return rgb;
}

Bytes EncodeWebp(const Bytes& rgba, int width, int height, bool lossless, bool alpha) {
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = lossless ? 1 : 0;
    config.exact = 1;  // colours under transparent pixels too
    config.quality = 90;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = width;
    picture.height = height;
    // Lossless WebP works on ARGB and lossy on YUV. The import below converts to the form this
    // flag names, so the flag and the size must be set before it.
    picture.use_argb = config.lossless;
    if (alpha) {
        WebPPictureImportRGBA(&picture, rgba.data(), 4 * width);
    } else {
        // Importing without an alpha channel makes an opaque picture even when the given alpha
        // values vary.
        const Bytes rgb = RgbaToRgb(rgba);
        WebPPictureImportRGB(&picture, rgb.data(), 3 * width);
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    Bytes bytes;
    // The bytes must be copied before WebPMemoryWriterClear frees the writer's buffer. A failed
    // encode leaves the result empty.
    if (WebPEncode(&config, &picture)) bytes.assign(writer.mem, writer.mem + writer.size);
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return bytes;
}

// Each frame must be RGBA and cover the whole canvas of width by height pixels. Frames are stored
// without loss, including colours under transparent pixels.
Bytes EncodeAnimatedWebp(const std::vector<Bytes>& frames, int width, int height) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    int timestamp = 0;
    for (const Bytes& rgba : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.width = width;
        picture.height = height;
        picture.use_argb = 1;
        WebPPictureImportRGBA(&picture, rgba.data(), 4 * width);
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    // A null frame ends the animation and gives the last frame its duration. Three frames start at
    // 0, 100 and 200 ms, and this call ends the third at 300.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    // Copies the assembled file before WebPDataClear frees it.
    Bytes bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

Bytes AddWebpChunks(const Bytes& webp, const PictureMetadata& metadata, bool exifPrefix) {
    const WebPData input{webp.data(), webp.size()};
    WebPMux* mux = WebPMuxCreate(&input, 1);
    Bytes exif = metadata.exif;
    // Puts in front of the TIFF data the header that Exif has in JPEG files, so that a reader can
    // be tested with and without it.
    if (exifPrefix) exif.insert(exif.begin(), {'E', 'x', 'i', 'f', 0, 0});
    // An empty payload adds no chunk, so metadata with one field set gives a file with that tag
    // alone. The name must have four characters, hence the trailing space in "XMP ".
    const auto set = [mux](const char* fourcc, const Bytes& payload) {
        const WebPData data{payload.data(), payload.size()};
        if (!payload.empty()) WebPMuxSetChunk(mux, fourcc, &data, 1);
    };
    set("ICCP", metadata.icc);
    set("EXIF", exif);
    set("XMP ", metadata.xmp);
    WebPData output;
    WebPDataInit(&output);
    // Assembling also writes the extended header whose flags announce the added chunks.
    WebPMuxAssemble(mux, &output);
    Bytes bytes(output.bytes, output.bytes + output.size);
    WebPDataClear(&output);
    WebPMuxDelete(mux);
    return bytes;
}

Bytes ReferenceWebpRgba(const Bytes& webp) {
    int width = 0;
    int height = 0;
    std::uint8_t* rgba = WebPDecodeRGBA(webp.data(), webp.size(), &width, &height);
    if (rgba == nullptr) return {};
    // WebPDecodeRGBA returns rows without padding, so the whole picture is one run of 4 * width *
    // height bytes. It has to be given back with WebPFree.
    Bytes bytes(rgba, rgba + static_cast<std::size_t>(4 * width * height));
    WebPFree(rgba);
    return bytes;
}

// Gives RGB or RGBA samples, never grey ones. The depth must be at least 8, as the shift is bits -
// 8.
std::vector<std::uint16_t> PatternSamples(int width, int height, int bits, bool alpha) {
    const Bytes rgba = PatternRgba(width, height);
    std::vector<std::uint16_t> samples;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // The index still counts the skipped alpha, so the colour samples are the same with and
        // without it.
        if (!alpha && i % 4 == 3) continue;
        const unsigned v = rgba[i];
        // Deeper samples get varied low bits, so that a reader which cuts them to 8 bits is
        // noticed. For 10 bits, value 200 at i = 5 becomes 800 | (5 % 4) = 801; for 12 bits it
        // becomes 3200 | 5 = 3205.
        samples.push_back(static_cast<std::uint16_t>(
            bits == 8 ? v : ((v << (bits - 8)) | (i % 7) % (1U << (bits - 8)))));
    }
    return samples;
}

Bytes EncodeHeif(const HeifSpec& spec) {
    const Heif<heif_context> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    // Fails when this libheif has no encoder for the format, and the result is then empty.
    if (!Ok(heif_context_get_encoder_for_format(
            context.get(), spec.av1 ? heif_compression_AV1 : heif_compression_HEVC, &rawEncoder))) {
        return {};
    }
    const Heif<heif_encoder> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), 90);
    // The encoders take different parameters, a number for AV1 and a named preset for HEVC. Both
    // choose speed over size, which suits small test pictures.
    if (spec.av1) {
        heif_encoder_set_parameter_integer(encoder.get(), "speed", 9);
    } else {
        heif_encoder_set_parameter_string(encoder.get(), "preset", "ultrafast");
    }
    const Heif<heif_image> image(MakeHeifImage(spec));
    if (image != nullptr && spec.limitedRange) {
        heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
        nclx->full_range_flag = 0;
        heif_image_set_nclx_color_profile(image.get(), nclx);
        heif_nclx_color_profile_free(nclx);
    }
    const Heif<heif_encoding_options> options(heif_encoding_options_alloc());
    // This comes after the limitedRange step and sets the same profile on the image, so when a
    // spec asks for both, the range given by cicp is the one that stays.
    if (image != nullptr && spec.metadata.cicp.specified()) {
        heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
        heif_nclx_color_profile_set_color_primaries(nclx, spec.metadata.cicp.primaries);
        heif_nclx_color_profile_set_transfer_characteristics(nclx, spec.metadata.cicp.transfer);
        heif_nclx_color_profile_set_matrix_coefficients(nclx, spec.metadata.cicp.matrix);
        nclx->full_range_flag = spec.metadata.cicp.fullRange ? 1 : 0;
        heif_image_set_nclx_color_profile(image.get(), nclx);
        heif_nclx_color_profile_free(nclx);
    }
    heif_image_handle* rawHandle = nullptr;
    // The null test has to come first, since it keeps a failed MakeHeifImage from reaching the
    // encoder.
    if (image == nullptr || !Ok(heif_context_encode_image(context.get(), image.get(), encoder.get(),
                                                          options.get(), &rawHandle))) {
        return {};
    }
    const Heif<heif_image_handle> handle(rawHandle);
    const PictureMetadata& m = spec.metadata;
    // Exif and XMP are attached to the encoded item, so they need the handle and can be added only
    // between encoding and writing.
    if (!m.exif.empty()) {
        heif_context_add_exif_metadata(context.get(), handle.get(), m.exif.data(),
                                       static_cast<int>(m.exif.size()));
    }
    if (!m.xmp.empty()) {
        heif_context_add_XMP_metadata(context.get(), handle.get(), m.xmp.data(),
                                      static_cast<int>(m.xmp.size()));
    }
    Bytes bytes;
    heif_writer writer{1, &Collect};
    if (!Ok(heif_context_write(context.get(), &writer, &bytes))) return {};
    return bytes;
}

// Gives RGB or RGBA rows; with deep set, each sample is two bytes, low byte first. The bits
// argument is set only when decoding succeeds.
Bytes ReferenceHeifDecode(const Bytes& heif, bool alpha, bool deep, int& bits) {
    const Heif<heif_context> context(heif_context_alloc());
    heif_image_handle* rawHandle = nullptr;
    // The context reads straight from the caller's bytes, so they must stay alive and unchanged
    // while it exists.
    if (!Ok(heif_context_read_from_memory_without_copy(context.get(), heif.data(), heif.size(),
                                                       nullptr)) ||
        !Ok(heif_context_get_primary_image_handle(context.get(), &rawHandle))) {
        return {};
    }
    const Heif<heif_image_handle> handle(rawHandle);
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* rawImage = nullptr;
    if (!Ok(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, nullptr))) {
        return {};
    }
    const Heif<heif_image> image(rawImage);
    bits = heif_image_get_bits_per_pixel_range(rawImage, heif_channel_interleaved);
    const int width = heif_image_get_width(rawImage, heif_channel_interleaved);
    const int height = heif_image_get_height(rawImage, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(rawImage, heif_channel_interleaved, &stride);
    // Only the used part of each row is copied and the stride's padding is left out: 17 deep RGBA
    // pixels take 17 * 4 * 2 = 136 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3) * (deep ? 2 : 1);
    Bytes bytes;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(stride) * y;
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

std::vector<std::uint16_t> ReferenceHeifPlane(const Bytes& heif, bool alpha, int& bits) {
    const Heif<heif_context> context(heif_context_alloc());
    heif_image_handle* rawHandle = nullptr;
    if (!Ok(heif_context_read_from_memory_without_copy(context.get(), heif.data(), heif.size(),
                                                       nullptr)) ||
        !Ok(heif_context_get_primary_image_handle(context.get(), &rawHandle))) {
        return {};
    }
    const Heif<heif_image_handle> handle(rawHandle);
    heif_image* rawImage = nullptr;
    // Leaving colour space and chroma undefined asks for the picture as it is coded, so the
    // samples have not been through a conversion to RGB.
    if (!Ok(heif_decode_image(handle.get(), &rawImage, heif_colorspace_undefined,
                              heif_chroma_undefined, nullptr))) {
        return {};
    }
    const Heif<heif_image> image(rawImage);
    const heif_channel channel = alpha ? heif_channel_Alpha : heif_channel_Y;
    // A picture without alpha gives an empty result here and leaves bits untouched.
    if (!heif_image_has_channel(rawImage, channel)) return {};
    bits = heif_image_get_bits_per_pixel_range(rawImage, channel);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(rawImage, channel, &stride);
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < heif_image_get_height(rawImage, channel); ++y) {
        const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(stride) * y;
        for (int x = 0; x < heif_image_get_width(rawImage, channel); ++x) {
            samples.push_back(
                bits > 8 ? static_cast<std::uint16_t>(row[2 * x] | (row[2 * x + 1] << 8)) : row[x]);
        }
    }
    return samples;
}

namespace {

// Reads four bytes from at, so the caller must know that at + 3 is inside the data.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The child boxes of the box whose content runs from start to end: (offset, size, type).
struct BoxAt {
    // Offsets count from the start of the file, and the size includes the box's own 8-byte header.
    std::size_t at;
    std::size_t size;
    std::string type;
};
std::vector<BoxAt> Children(const Bytes& b, std::size_t start, std::size_t end) {
    std::vector<BoxAt> boxes;
    for (std::size_t at = start; at + 8 <= end;) {
        const std::size_t size = Be32(b, at);
        // Sizes below 8 include the special values 0 (up to the end) and 1 (64-bit size), which
        // are not followed. Stopping at them also ensures that at moves forward on each turn.
        // Boxes found before the stop are still returned.
        if (size < 8 || at + size > end) break;
        boxes.push_back({at, size,
                         std::string(b.begin() + static_cast<long>(at) + 4,
                                     b.begin() + static_cast<long>(at) + 8)});
        at += size;
    }
    return boxes;
}

// The pointer refers into the given vector, so the vector must outlive it; that is why
// WithoutAlphaSize keeps each list in a named variable.
const BoxAt* Find(const std::vector<BoxAt>& boxes, const std::string& type) {
    for (const BoxAt& box : boxes) {
        if (box.type == type) return &box;
    }
    return nullptr;
}

heif_item_id AlphaItemId(const Bytes& heif) {
    const Heif<heif_context> context(heif_context_alloc());
    heif_image_handle* rawHandle = nullptr;
    if (!Ok(heif_context_read_from_memory_without_copy(context.get(), heif.data(), heif.size(),
                                                       nullptr)) ||
        !Ok(heif_context_get_primary_image_handle(context.get(), &rawHandle))) {
        return 0;
    }
    const Heif<heif_image_handle> handle(rawHandle);
    heif_item_id id = 0;
    // Filter 0 accepts any auxiliary image, and there is room for one ID, so the first is taken.
    // Zero stands for none.
    return heif_image_handle_get_list_of_auxiliary_image_IDs(handle.get(), 0, &id, 1) == 1 ? id : 0;
}

}  // namespace

// Takes the size property away from the alpha image by clearing its index in the association
// table. The file keeps its length, so offsets stored elsewhere in it remain right. The property
// box stays too, as the colour image may share it. The result is empty when there is no alpha, a
// box is missing or no such association exists.
Bytes WithoutAlphaSize(const Bytes& heif) {
    const heif_item_id alpha = AlphaItemId(heif);
    const std::vector<BoxAt> top = Children(heif, 0, heif.size());
    const BoxAt* meta = alpha == 0 ? nullptr : Find(top, "meta");
    if (meta == nullptr) return {};
    // The meta box has 4 bytes of version and flags after its 8-byte header, so its children start
    // at 12. For iprp and ipco they start at 8.
    const std::vector<BoxAt> inMeta = Children(heif, meta->at + 12, meta->at + meta->size);
    const BoxAt* iprp = Find(inMeta, "iprp");
    if (iprp == nullptr) return {};
    const std::vector<BoxAt> inIprp = Children(heif, iprp->at + 8, iprp->at + iprp->size);
    const BoxAt* ipco = Find(inIprp, "ipco");
    const BoxAt* ipma = Find(inIprp, "ipma");
    if (ipco == nullptr || ipma == nullptr) return {};
    const std::vector<BoxAt> properties = Children(heif, ipco->at + 8, ipco->at + ipco->size);
    Bytes out = heif;
    // In ipma the version is at offset 8, the flags end at 11, the entry count is at 12 and the
    // entries start at 16. The lowest flag bit makes each association two bytes instead of one.
    const int version = out[ipma->at + 8];
    const bool wide = (out[ipma->at + 11] & 1) != 0;
    const std::uint32_t entries = Be32(out, ipma->at + 12);
    std::size_t at = ipma->at + 16;
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::uint32_t item =
            version < 1 ? (std::uint32_t{out[at]} << 8) | out[at + 1] : Be32(out, at);
        at += version < 1 ? 2 : 4;
        const int count = out[at++];
        for (int a = 0; a < count; ++a, at += wide ? 2 : 1) {
            // The top bit marks a property as essential and the rest is its index, counted from 1:
            // the wide pair 80 03 is essential property 3, found at properties[2]. Index 0 means
            // no property.
            const std::size_t index =
                wide ? (((out[at] & 0x7F) << 8) | out[at + 1]) : (out[at] & 0x7F);
            if (item != alpha || index < 1 || index > properties.size() ||
                properties[index - 1].type != "ispe") {
                continue;
            }
            // Keeps the essential bit and clears the index, so 83 becomes 80.
            out[at] &= 0x80;
            if (wide) out[at + 1] = 0;
            return out;
        }
    }
    return {};
}

Bytes IccProfile(const std::string& description) {
    Bytes desc = {'d', 'e', 's', 'c', 0, 0, 0, 0};
    PutBe32(desc, static_cast<std::uint32_t>(description.size() + 1));
    desc.insert(desc.end(), description.begin(), description.end());
    desc.push_back(0);
    // These 78 zero bytes are the Unicode code and count, the ScriptCode code and count, and its
    // fixed 67-byte field. A reader expects them even when they are unused.
    desc.resize(desc.size() + 4 + 4 + 2 + 1 + 67, 0);  // no Unicode, no ScriptCode text
    while (desc.size() % 4 != 0) desc.push_back(0);
    // The tag data follows the 128-byte header, the 4-byte tag count and one 12-byte tag entry, so
    // it starts at 144. A 19-character description takes 8 + 4 + 20 + 78 = 110 bytes, padded to
    // 112, for a profile of 256.
    const std::uint32_t tagAt = 128 + 4 + 12;
    const std::uint32_t size = tagAt + static_cast<std::uint32_t>(desc.size());
    Bytes icc;
    icc.reserve(size);
    PutBe32(icc, size);
    icc.insert(icc.end(), {'l', 'c', 'm', 's'});
    PutBe32(icc, 0x02100000);  // version 2.1
    icc.insert(icc.end(), {'m', 'n', 't', 'r', 'R', 'G', 'B', ' ', 'X', 'Y', 'Z', ' '});
    icc.resize(36, 0);  // creation date left zero
    icc.insert(icc.end(), {'a', 'c', 's', 'p'});
    // Each resize fills with zeros up to the fixed offset of the next field, here the illuminant
    // at 68, so the fields must be written in this order.
    icc.resize(68, 0);
    PutBe32(icc, 0x0000F6D6);  // D50 illuminant
    PutBe32(icc, 0x00010000);
    PutBe32(icc, 0x0000D32D);
    icc.resize(128, 0);
    PutBe32(icc, 1);  // one tag
    icc.insert(icc.end(), {'d', 'e', 's', 'c'});
    PutBe32(icc, tagAt);
    PutBe32(icc, static_cast<std::uint32_t>(desc.size()));
    icc.insert(icc.end(), desc.begin(), desc.end());
    return icc;
}

// The title goes into the XML as it is, so it must be UTF-8 without characters that need escaping,
// such as & or <.
Bytes XmpPacket(const std::string& title) {
    const std::string xml =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
        title +
        "</rdf:li></rdf:Alt></dc:title>\n"
        "  </rdf:Description>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end=\"w\"?>";
    return Bytes(xml.begin(), xml.end());
}

}  // namespace varnel::test
