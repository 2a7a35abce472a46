/*
 * Turns a WebP file into a RasterImage in two steps that share bytes_ and image_. Recognise tests
 * the header, loads the file into bytes_ and remembers the destination picture; Decode then has
 * the demuxer read the canvas size, flags and metadata chunks from that buffer and takes the still
 * or the animation path. Both paths decode directly into the picture's rows. Decode drops the
 * buffer and the picture pointer whatever the outcome, so every decode needs a Recognise before
 * it, while the metadata and alpha flag stay behind for the caller.
 */
#include "codecs/readers/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "codecs/readers/whole_file.h"

namespace varnel {
namespace {

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
// The iterator itself lives on the caller's stack, so this deleter only gives up what the demuxer
// attached to it and never frees the pointer.
struct FrameReleaser {
    void operator()(WebPIterator* frame) const { WebPDemuxReleaseIterator(frame); }
};

// head must hold 12 bytes; bytes 4 to 7, the RIFF size, are not compared.
bool IsWebp(const std::uint8_t* head) {
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

// The payload of the first chunk of the given fourcc; empty when there is none.
std::vector<std::uint8_t> Chunk(const WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator chunk{};
    std::vector<std::uint8_t> payload;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
        // The iterator points into the demuxed buffer, so the payload is copied to outlive bytes_.
        payload.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    }
    WebPDemuxReleaseChunkIterator(&chunk);
    return payload;
}

PictureMetadata Metadata(const WebPDemuxer* demux) {
    PictureMetadata metadata;
    metadata.icc = Chunk(demux, "ICCP");
    metadata.xmp = Chunk(demux, "XMP ");
    metadata.exif = Chunk(demux, "EXIF");
    static constexpr std::uint8_t kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
    // The size test keeps memcmp inside the payload; a chunk of just the six prefix bytes ends up
    // empty.
    if (metadata.exif.size() >= sizeof kExifPrefix &&
        std::memcmp(metadata.exif.data(), kExifPrefix, sizeof kExifPrefix) == 0) {
        metadata.exif.erase(metadata.exif.begin(), metadata.exif.begin() + sizeof kExifPrefix);
    }
    return metadata;
}

// True when any pixel of the alpha-red-green-blue image is less than opaque.
bool AnyTransparent(const RasterImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = image.Row(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[4 * x] != 0xFF) return true;
        }
    }
    return false;
}

}  // namespace

bool WebpReader::Recognise(const std::string& path, RasterImage& image) {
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
        // PixelBytes gives 0 for a size that is refused, and then neither metadata nor pixels are
        // taken.
        if (PixelBytes(width, height, 32) != 0) {
            metadata_ = Metadata(demux.get());
            ok = (flags & ANIMATION_FLAG) != 0 ? DecodeAnimation(demux.get()) : DecodeStill();
        }
    }
    // A failed decode may already have allocated or partly filled the picture, and the metadata
    // was read before it, so both are undone here.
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
    // The size is checked again because this one comes from the bitstream features, not from the
    // demuxer's canvas.
    if (WebPGetFeatures(bytes_.data(), bytes_.size(), &features) != VP8_STATUS_OK ||
        PixelBytes(features.width, features.height, 32) == 0) {
        return false;
    }
    hasAlpha_ = features.has_alpha != 0;
    if (!image_->Allocate(features.width, features.height, hasAlpha_ ? 32 : 24, 0)) return false;
    const std::size_t stride = image_->rowBytes();
    const std::size_t size = stride * static_cast<std::size_t>(image_->height());
    const auto decode = hasAlpha_ ? &WebPDecodeARGBInto : &WebPDecodeRGBInto;
    return decode(bytes_.data(), bytes_.size(), image_->Row(0), size, static_cast<int>(stride)) !=
           nullptr;
}

// Frame 1 as the format composes it: laid on a transparent canvas of the file's size (the
// background colour is only a hint, and the first frame is never blended), decoded straight into
// its place on the picture, so that no canvas besides the picture is taken.
bool WebpReader::DecodeAnimation(const WebPDemuxer* demux) {
    const auto width = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
    const auto height = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
    WebPIterator frame{};
    const std::unique_ptr<WebPIterator, FrameReleaser> held(
        WebPDemuxGetFrame(demux, 1, &frame) ? &frame : nullptr);
    // Subtracting the offset avoids an overflowing sum: on a canvas 100 wide, a frame at x 30 may
    // be at most 70 wide. Allocate stands last so that it runs only for a frame that fits.
    if (held == nullptr || frame.width < 1 || frame.height < 1 || frame.x_offset < 0 ||
        frame.y_offset < 0 || frame.width > width - frame.x_offset ||
        frame.height > height - frame.y_offset || !image_->Allocate(width, height, 32, 0)) {
        return false;
    }
    const std::size_t stride = image_->rowBytes();
    std::uint8_t* corner =
        image_->Row(frame.y_offset) + static_cast<std::size_t>(frame.x_offset) * 4;
    // The last row counts only its own pixels. On a 10 x 8 canvas with 40-byte rows, a 4 x 3 frame
    // at (6, 5) starts at byte 224 and needs 2 * 40 + 16 = 96 bytes, ending exactly at 320; three
    // full strides would run past the picture.
    const std::size_t size = stride * static_cast<std::size_t>(frame.height - 1) +
                             static_cast<std::size_t>(frame.width) * 4;
    if (WebPDecodeARGBInto(frame.fragment.bytes, frame.fragment.size, corner, size,
                           static_cast<int>(stride)) == nullptr) {
        return false;
    }
    // The whole picture is scanned, so canvas left uncovered by the frame counts as well.
    hasAlpha_ = AnyTransparent(*image_);
    return true;
}

void WebpReader::Close() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    image_ = nullptr;
}

}  // namespace varnel
