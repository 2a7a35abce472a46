/*
 * Encodes a picture to WebP wholly in memory and hands the finished bytes to WriteTargetFile in
 * one call, so a failed encode leaves the target untouched. The pixels pass through a WebPPicture
 * into an EncodedBytes buffer, which is written as it stands when there are no tags to keep.
 * Otherwise a mux joins that buffer with the tag chunks into a second buffer, and that one is
 * written.
 */
#include "codecs/writers/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <vector>

#include "batch/memory_note.h"
#include "converter/output_files.h"

namespace varnel {
namespace {

// libwebp's picture and output buffer, released on every path.
struct EncoderInput {
    WebPPicture picture{};
    bool ready = WebPPictureInit(&picture) != 0;
    ~EncoderInput() { WebPPictureFree(&picture); }
};
struct EncodedBytes {
    WebPMemoryWriter writer{};
    EncodedBytes() { WebPMemoryWriterInit(&writer); }
    ~EncodedBytes() { WebPMemoryWriterClear(&writer); }
};
struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
struct AssembledBytes {
    WebPData data{};
    ~AssembledBytes() { WebPDataClear(&data); }
};

bool ImportPixels(const Picture& source, WebPPicture& picture) {
    const RasterImage& image = source.image;
    picture.width = image.width();
    picture.height = image.height();
    if (source.hasAlpha && image.bitsPerPixel() == 32) {
        std::vector<std::uint8_t> rgba(image.rowBytes() * static_cast<std::size_t>(image.height()));
        std::uint8_t* out = rgba.data();
        for (int y = 0; y < image.height(); ++y) {
            const std::uint8_t* in = image.Row(y);
            for (int x = 0; x < image.width(); ++x, in += 4, out += 4) {
                // Moves alpha from first to last: bytes 80 10 20 30 become 10 20 30 80.
                out[0] = in[1];
                out[1] = in[2];
                out[2] = in[3];
                out[3] = in[0];
            }
        }
        // The loop leaves no gap between rows, so this stride relies on a 32-bit row taking
        // exactly width x 4 bytes.
        return WebPPictureImportRGBA(&picture, rgba.data(), static_cast<int>(image.rowBytes())) !=
               0;
    }
    RasterImage scratch;
    const RasterImage* rgb = AtDepth(image, 24, scratch);
    // One pointer and one stride describe the whole image, so its rows must follow each other in
    // memory from the top.
    return rgb != nullptr &&
           WebPPictureImportRGB(&picture, rgb->Row(0), static_cast<int>(rgb->rowBytes())) != 0;
}

bool Encode(const Picture& source, const ConversionSettings& settings, EncodedBytes& output) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) return false;
    config.lossless = settings.lossless ? 1 : 0;
    config.exact = settings.lossless ? 1 : 0;
    const int fallback = settings.lossless ? kWebpDefaultLosslessEffort : kWebpDefaultQuality;
    // With -1, lossless gets 75 and lossy 80; an asked-for 60 stays 60 in both.
    config.quality = static_cast<float>(settings.quality == -1 ? fallback : settings.quality);
    EncoderInput input;
    if (!input.ready || !WebPValidateConfig(&config)) return false;
    // Must come before the import, which stores ARGB or converts to YUV according to this flag.
    input.picture.use_argb = config.lossless;
    // libwebp takes a copy of the pixels, which fails only for want of memory.
    if (!ImportPixels(source, input.picture)) {
        NoteMemoryShortage();
        return false;
    }
    // The encoder appends its output to the caller's buffer, which outlives the input released on
    // return.
    input.picture.writer = WebPMemoryWrite;
    input.picture.custom_ptr = &output.writer;
    if (WebPEncode(&config, &input.picture) != 0) return true;
    // The note lets ConvertPicture report out of memory; other errors, such as a side above 16383
    // pixels, remain a write failure.
    if (input.picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ||
        input.picture.error_code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY) {
        NoteMemoryShortage();
    }
    return false;
}

// An empty payload counts as success and adds no chunk. The 0 makes the mux refer to the payload
// without copying it, so the payload must stay unchanged until the mux is assembled.
bool SetChunk(WebPMux* mux, const char* fourcc, const std::vector<std::uint8_t>& payload) {
    if (payload.empty()) return true;
    const WebPData data{payload.data(), payload.size()};
    return WebPMuxSetChunk(mux, fourcc, &data, 0) == WEBP_MUX_OK;
}

// The encoded picture with the tags in their chunks (the container's flags set to match).
ConvertResult WriteWithMetadata(const std::string& target, const EncodedBytes& encoded,
                                const PictureMetadata& metadata) {
    // Borrowed as well: encoded keeps ownership and must outlive the assembly.
    const WebPData bitstream{encoded.writer.mem, encoded.writer.size};
    const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&bitstream, 0));
    AssembledBytes assembled;
    if (mux == nullptr || !SetChunk(mux.get(), "ICCP", metadata.icc) ||
        !SetChunk(mux.get(), "EXIF", metadata.exif) || !SetChunk(mux.get(), "XMP ", metadata.xmp) ||
        WebPMuxAssemble(mux.get(), &assembled.data) != WEBP_MUX_OK) {
        return ConvertWriteFailed;
    }
    return WriteTargetFile(target, assembled.data.bytes, assembled.data.size);
}

}  // namespace

ConvertResult WriteWebP(const std::string& target, const Picture& picture,
                        const ConversionSettings& settings) {
    EncodedBytes encoded;
    if (picture.image.empty() || !Encode(picture, settings, encoded)) return ConvertWriteFailed;
    if (settings.keepMetadata && !picture.metadata.empty()) {
        return WriteWithMetadata(target, encoded, picture.metadata);
    }
    return WriteTargetFile(target, encoded.writer.mem, encoded.writer.size);
}

}  // namespace varnel
