// BmpAnyReader: BMP at every depth the format defines, for varnel-convert's wider set of readers.
// Files starting "BM" or "BA" are recognised; Decode then reads
//   - 1, 2 (Windows CE), 4 and 8 bits with a palette, and RLE8 and RLE4 data, into an 8-bit image
//     with a palette of 2^bits entries (entries the file lacks are black);
//   - 24 bits, and 16 and 32 bits (5-5-5 or 8-8-8 by default, or the file's bit fields) into
//     24-bit red, green, blue;
//   - 16 and 32 bits whose alpha field is given (a 56-byte or larger header with bit fields, or
//     alpha bit fields) into 32-bit alpha, red, green, blue with hasAlpha. The fourth byte of an
//     uncompressed 32-bit file is not alpha.
//   - OS/2's RLE24 into 24-bit red, green, blue;
//   - pixel data that is a whole JPEG or PNG file (compression 4 and 5) as the JPEG and PNG
//     readers of the wider set read that file, whatever the BMP header says of size and depth.
// Rows are bottom-up or top-down (negative height); OS/2 12-, 16- and 64-byte headers are read.
// Run-length pixels that no run reaches keep palette index 0. Run-length data that ends before the
// picture is complete gives the picture read so far with damage(); uncompressed rows must all be
// in the file. A file whose headers, sizes or offsets do not fit is refused. The profile a
// version 5 header embeds is kept.
#pragma once

#include <string>
#include <utility>

#include "codecs/image_reader.h"
#include "codecs/readers/bmp_format.h"
#include "codecs/readers/source_file.h"

namespace varnel {

class BmpAnyReader : public ImageReader {
  public:
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    std::string damage() const override { return damage_; }
    bool hasAlpha() const override { return alpha_; }
    void Close() override;
    PictureMetadata TakeMetadata() override { return std::move(metadata_); }

  private:
    bool RowsFit() const;
    bool ReadRows();
    bool ReadRunLengths();
    bool ReadEmbedded();
    int ImageRow(int storedRow) const;

    UniqueFile file_;
    RasterImage* image_ = nullptr;
    long long fileSize_ = 0;
    BmpFormat format_;
    std::string damage_;
    bool alpha_ = false;
    PictureMetadata metadata_;  // a version 5 header's embedded profile
};

}  // namespace varnel
