// TiffReader: any TIFF that libtiff's RGBA interface reads, always produced as 24-bit RGB (alpha
// dropped without blending). Non-TIFF files are refused silently.
#pragma once

#include <cstdint>
#include <string>

#include "converter/image_reader.h"
#include "converter/tiff_support.h"

namespace varnel {

class TiffReader : public ImageReader {
  public:
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    void Close() override;

  private:
    TiffErrors errors_;
    TiffHandle tif_;
    RasterImage* image_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace varnel
