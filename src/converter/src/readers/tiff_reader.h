// TiffReader: any TIFF that libtiff's RGBA interface reads, always produced as 24-bit RGB (alpha
// dropped without blending). Non-TIFF files are refused silently. Striped 8-bit RGB pictures
// stored top to bottom are read row by row straight into the image, with the same pixels the RGBA
// interface gives; should that fail anywhere, the picture is read again through the RGBA
// interface, so that every file decodes as it would through that interface alone. The ICC
// profile and XMP packet are kept as the picture's metadata (the EXIF directory is not).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image_reader.h"
#include "tiff_support.h"

namespace varnel {

class TiffReader : public ImageReader {
  public:
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    void Close() override;
    PictureMetadata TakeMetadata() override { return std::move(metadata_); }

    // For tests: read every picture through the RGBA interface.
    void SetRgbaOnly(bool rgbaOnly) { rgbaOnly_ = rgbaOnly; }
    // Whether the last successful Decode read rows directly.
    bool decodedByRows() const { return decodedByRows_; }

  private:
    bool Open();
    bool PrepareRawTileBuffer();
    bool RowsReadable();
    bool ReadRows();
    bool ReadRgba();

    std::vector<std::uint8_t> rawTile_;  // lent to libtiff: outlives tif_
    TiffErrors errors_;
    TiffHandle tif_;
    RasterImage* image_ = nullptr;
    std::string path_;
    bool rgbaOnly_ = false;
    bool decodedByRows_ = false;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    PictureMetadata metadata_;
};

}  // namespace varnel
