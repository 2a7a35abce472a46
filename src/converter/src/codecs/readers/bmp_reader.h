// BmpReader: uncompressed 24-bit BMP ("BM" or "BA") with an OS/2 (12-byte) or Windows (40-byte
// and larger) information header, bottom-up or top-down; BI_BITFIELDS at 24 bits is read as
// uncompressed. Every other depth and the run-length compressed files are not recognised.
#pragma once

#include <string>

#include "codecs/image_reader.h"
#include "codecs/readers/source_file.h"

namespace varnel {

// What the headers of a 24-bit BMP say; filled by ParseBmpHeaders.
struct BmpLayout {
    long long dataOffset = 0;
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
};

// Reads the file header and information header from the first bytes of a file of fileSize
// bytes. True for a 24-bit BMP this reader takes, with the layout filled in.
bool ParseBmpHeaders(const std::uint8_t* head, std::size_t headSize, long long fileSize,
                     BmpLayout& layout);

class BmpReader : public ImageReader {
  public:
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    void Close() override;

  private:
    UniqueFile file_;
    RasterImage* image_ = nullptr;
    long long fileSize_ = 0;
    BmpLayout layout_;
};

}  // namespace varnel
