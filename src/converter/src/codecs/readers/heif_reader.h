// HeifReader: HEIF (HEIC) and AVIF files through libheif, recognised by the brands of their "ftyp"
// box. Gives the primary picture as libheif shows it (its rotation, mirroring and crop applied):
// 24-bit red-green-blue, or 32-bit alpha-red-green-blue when it has an alpha plane. Samples of 10
// or 12 bits are reduced to 8 as round(v x 255 / maxval), maxval = 2^bits - 1. The ICC profile
// ("prof" or "rICC"; nothing for a picture described only by nclx values), the EXIF block (from
// its TIFF header on, its Orientation tag set to 1 since the turn is already done) and the XMP
// packet are kept as the picture's metadata. The picture's size is checked against kMaxPixels
// before libheif decodes anything; a file libheif refuses is refused. A primary grid that repeats
// its tiles' coded data more than 1,024 times is not handed to libheif whole but decoded a
// distinct tile at a time (heif_tile_grid.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/image_reader.h"

namespace varnel {

class HeifReader : public ImageReader {
  public:
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    bool hasAlpha() const override { return hasAlpha_; }
    PictureMetadata TakeMetadata() override { return std::move(metadata_); }
    void Close() override;

  private:
    bool DecodeBytes();

    std::vector<std::uint8_t> bytes_;
    RasterImage* image_ = nullptr;
    bool hasAlpha_ = false;
    PictureMetadata metadata_;
};

}  // namespace varnel
