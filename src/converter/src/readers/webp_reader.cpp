/*
 * Claims a file by its first twelve bytes, loads it whole into bytes_, then turns that buffer into
 * pixels and metadata with libwebp. Recognise has to succeed first, because it stores both the
 * bytes and the pointer to the caller's image that Decode fills. Decode checks the canvas size,
 * copies the metadata and hands over to the still or the animation path, which both read bytes_
 * again. It drops the bytes and the pointer at the end, so another Decode needs another Recognise.
 */
#include "readers/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "readers/whole_file.h"

namespace varnel {
namespace {

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Needs twelve readable bytes. Bytes 4 to 7 hold the RIFF size, which differs from file to file
// and is not compared.
bool IsWebp(const std::uint8_t* head) {
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

// The payload of the first chunk of the given fourcc; empty when there is none.
std::vector<std::uint8_t> Chunk(const WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator chunk{};
    std::vector<std::uint8_t> payload;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
        // The chunk points into the demuxed data, so its bytes are copied out to outlive bytes_.
        payload.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    }
    WebPDemuxReleaseChunkIterator(&chunk);
    return payload;
}

PictureMetadata Metadata(const WebPDemuxer* demux) {
    PictureMetadata metadata;
    metadata.icc = Chunk(demux, "ICCP");
    // The trailing space belongs to the four-character code.
    metadata.xmp = Chunk(demux, "XMP ");
    metadata.exif = Chunk(demux, "EXIF");
    static constexpr std::uint8_t kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
    // The size test comes first so that memcmp never reads past a short payload.
    if (metadata.exif.size() >= sizeof kExifPrefix &&
        std::memcmp(metadata.exif.data(), kExifPrefix, sizeof kExifPrefix) == 0) {
        metadata.exif.erase(metadata.exif.begin(), metadata.exif.begin() + sizeof kExifPrefix);
    }
    return metadata;
}

// Red-green-blue-alpha rows into the image's alpha-red-green-blue rows; true when any pixel is
// less than opaque.
bool CopyRgba(const std::uint8_t* rgba, RasterImage& image) {
    bool transparent = false;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* out = image.Row(y);
        // The decoder's canvas has no padding between rows, so rgba simply runs on, while out
        // starts afresh from Row for each line. The bytes 10 20 30 80 become 80 10 20 30.
        for (int x = 0; x < image.width(); ++x, rgba += 4, out += 4) {
            out[0] = rgba[3];
            out[1] = rgba[0];
            out[2] = rgba[1];
            out[3] = rgba[2];
            transparent = transparent || rgba[3] != 0xFF;
        }
    }
    return transparent;
}

}  // namespace

bool WebpReader::Recognise(const std::string& path, RasterImage& image) {
    // Forgets an earlier file first, so that after a refusal image_ is null and Decode fails.
    Close();
    const UniqueFile file = OpenSource(path);
    std::uint8_t head[12] = {};
    if (!file || !ReadAt(file.get(), 0, head, sizeof head) || !IsWebp(head)) return false;
    // A WebP file that cannot be read whole is still this reader's, and Decode refuses it.
    ReadWholeFile(file.get(), kMaxWholeSourceBytes, bytes_);
    image_ = &image;
    return true;
}

bool WebpReader::Decode() {
    if (image_ == nullptr || bytes_.empty()) {
        Close();
        return false;
    }
    const WebPData data{bytes_.data(), bytes_.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    bool ok = false;
    if (demux != nullptr) {
        const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
        const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
        const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
        if (PixelBytes(width, height, 32) != 0) {
            metadata_ = Metadata(demux.get());
            ok = (flags & ANIMATION_FLAG) != 0 ? DecodeAnimation() : DecodeStill();
        }
    }
    // A decoder can fail after the image was allocated, so its pixels are released along with the
    // metadata.
    if (!ok) {
        image_->Release();
        metadata_ = {};
        hasAlpha_ = false;
    }
    bytes_.clear();
    bytes_.shrink_to_fit();
    image_ = nullptr;
    return ok;
}

bool WebpReader::DecodeStill() {
    WebPBitstreamFeatures features{};
    // The image is allocated from this size, not the demuxer's, so it gets its own check.
    if (WebPGetFeatures(bytes_.data(), bytes_.size(), &features) != VP8_STATUS_OK ||
        PixelBytes(features.width, features.height, 32) == 0) {
        return false;
    }
    hasAlpha_ = features.has_alpha != 0;
    if (!image_->Allocate(features.width, features.height, hasAlpha_ ? 32 : 24, 0)) return false;
    const std::size_t stride = image_->rowBytes();
    const std::size_t size = stride * static_cast<std::size_t>(image_->height());
    // The decoder must match the depth just allocated: four bytes a pixel with alpha, three
    // without.
    const auto decode = hasAlpha_ ? &WebPDecodeARGBInto : &WebPDecodeRGBInto;
    return decode(bytes_.data(), bytes_.size(), image_->Row(0), size, static_cast<int>(stride)) !=
           nullptr;
}

// Frame 1 as the format composes it: laid on a transparent canvas of the file's size (the
// background colour is only a hint, and libwebp's animation decoder leaves it aside).
bool WebpReader::DecodeAnimation() {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    // libwebp's animation decoder offers no alpha-first order, hence the reordering in CopyRgba.
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes_.data(), bytes_.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(
        WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info{};
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder.get(), &info) ||
        !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) ||
        !image_->Allocate(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height),
                          32, 0)) {
        return false;
    }
    // The canvas belongs to the decoder and must be copied before that is destroyed. An opaque
    // frame still gives a 32-bit image, with hasAlpha_ false.
    hasAlpha_ = CopyRgba(canvas, *image_);
    return true;
}

// Leaves metadata_ and hasAlpha_ alone.
void WebpReader::Close() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    image_ = nullptr;
}

}  // namespace varnel
