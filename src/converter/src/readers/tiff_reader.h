// TiffReader: any TIFF that libtiff's RGBA interface reads, always produced as 24-bit RGB (alpha
// dropped without blending). Non-TIFF files are refused silently. Striped 8-bit RGB pictures
// stored top to bottom are read row by row straight into the image, with the same pixels the RGBA
// interface gives; should that fail anywhere, the picture is read again through the RGBA
// interface, so that every file decodes as it would through that interface alone. The ICC
// profile and XMP packet are kept as the picture's metadata, and by the wider reader the EXIF
// tags and IPTC records too.
// A reader made with keepAlpha (varnel-convert's wider set) keeps the transparency of a file whose
// first extra sample is alpha: such files give 32-bit alpha-red-green-blue with straight (not
// premultiplied) colours and hasAlpha.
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
    explicit TiffReader(bool keepAlpha = false) : keepAlpha_(keepAlpha) {}

    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    bool hasAlpha() const override { return alpha_; }
    void Close() override;
    PictureMetadata TakeMetadata() override { return std::move(metadata_); }

    // For tests: read every picture through the RGBA interface.
    void SetRgbaOnly(bool rgbaOnly) { rgbaOnly_ = rgbaOnly; }
    // Whether the last successful Decode read rows directly.
    bool decodedByRows() const { return decodedByRows_; }

  private:
    bool Open();
    bool PrepareRawTileBuffer();
    bool RowsReadable(std::uint16_t samplesPerPixel);
    bool ReadRows();
    bool ReadRgbaRaster(BackingStore& raster);
    bool ReadRgba();
    // The tags of the open file, once its pixels are read.
    void CollectMetadata();
    // Transparency kept (tiff_alpha.cpp): the file's kind of alpha sample (0 for none), and the
    // decode of a file that has one.
    std::uint16_t AlphaSample();
    bool DecodeWithAlpha(std::uint16_t alphaKind);
    bool ReadAlphaRows(bool associated);
    bool ReadRgbaWithAlpha(bool premultiplied);

    std::vector<std::uint8_t> rawTile_;  // lent to libtiff: outlives tif_
    TiffErrors errors_;
    TiffHandle tif_;
    RasterImage* image_ = nullptr;
    std::string path_;
    bool rgbaOnly_ = false;
    bool decodedByRows_ = false;
    bool keepAlpha_ = false;
    bool alpha_ = false;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    PictureMetadata metadata_;
};

}  // namespace varnel
