// PhotoCdReader: the Base image (768 x 512) of a Photo CD image pack, recognised by a size of at
// least 1 MiB and the signature "PCD_" of the image pack information header at byte 2048. Luma
// rows come in pairs followed by one chroma row (C1 then C2 at half resolution).
#pragma once

#include <cstdint>
#include <string>

#include "codecs/image_reader.h"
#include "codecs/readers/source_file.h"

namespace varnel {

enum class PhotoCdResolution { Base16, Base4, Base };

// Red, green and blue of one Photo CD sample (luma y, chroma c1 and c2 as stored).
void PhotoCdToRgb(int y, int c1, int c2, std::uint8_t* rgb);

class PhotoCdReader : public ImageReader {
  public:
    explicit PhotoCdReader(PhotoCdResolution resolution = PhotoCdResolution::Base)
        : resolution_(resolution) {}

    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    void Close() override;

  private:
    PhotoCdResolution resolution_;
    UniqueFile file_;
    RasterImage* image_ = nullptr;
};

}  // namespace varnel
