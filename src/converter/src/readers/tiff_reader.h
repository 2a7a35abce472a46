// TiffReader: any TIFF that libtiff's RGBA interface reads, always produced as 24-bit RGB (alpha
// dropped without blending). Non-TIFF files are refused silently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_reader.h"
#include "tiff_support.h"

namespace varnel {

class TiffReader : public ImageReader {
  public:
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    void Close() override;

  private:
    bool PrepareRawTileBuffer();

    std::vector<std::uint8_t> rawTile_;  // lent to libtiff: outlives tif_
    TiffErrors errors_;
    TiffHandle tif_;
    RasterImage* image_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace varnel
