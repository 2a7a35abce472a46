// GifReader: the first frame of a GIF (87a or 89a) through giflib, for varnel-convert's wider set
// of readers. The frame is placed on the logical screen with its own colour map, else the global
// one, else grey levels (index i is grey i, as other viewers draw a GIF without any colour
// table); interlaced frames are put back in row order. A frame that
// covers the screen without a transparent colour gives an 8-bit image with a 256-entry palette
// (indexes past the colour map are black); otherwise a 32-bit alpha-red-green-blue image with
// hasAlpha, where the transparent colour and the screen outside the frame are transparent black.
// Screen and frame sizes are checked against kMaxPixels before any memory is taken; any giflib
// error, a file cut short among them, refuses the file. The XMP packet and ICC profile of the
// application extensions before the first frame ("XMP DataXMP", "ICCRGBG1012") are kept.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "codecs/image_reader.h"
#include "codecs/readers/source_file.h"

namespace varnel {

struct GifHandle;

class GifReader : public ImageReader {
  public:
    GifReader();
    ~GifReader() override;

    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    bool hasAlpha() const override { return hasAlpha_; }
    void Close() override;
    PictureMetadata TakeMetadata() override { return std::move(metadata_); }

  private:
    UniqueFile file_;
    std::unique_ptr<GifHandle> gif_;
    RasterImage* image_ = nullptr;
    bool hasAlpha_ = false;
    PictureMetadata metadata_;
};

}  // namespace varnel
