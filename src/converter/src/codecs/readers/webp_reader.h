// WebpReader: WebP files through libwebp, recognised by their RIFF "WEBP" header. Lossy and
// lossless pictures without alpha give 24-bit images; with alpha, and the first frame of an
// animation (laid on a transparent canvas as the format composes frame 1), 32-bit alpha-red-green-
// blue. The ICCP, EXIF and XMP chunks are kept as the picture's metadata (an EXIF chunk's
// "Exif\0\0" prefix, which some writers add, is dropped). The canvas size is checked against
// kMaxPixels before any pixel memory is taken; a file libwebp cannot decode whole is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/image_reader.h"

struct WebPDemuxer;

namespace varnel {

class WebpReader : public ImageReader {
  public:
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    bool hasAlpha() const override { return hasAlpha_; }
    PictureMetadata TakeMetadata() override { return std::move(metadata_); }
    void Close() override;

  private:
    bool DecodeAnimation(const WebPDemuxer* demux);
    bool DecodeStill();

    std::vector<std::uint8_t> bytes_;
    RasterImage* image_ = nullptr;
    bool hasAlpha_ = false;
    PictureMetadata metadata_;
};

}  // namespace varnel
