// JpegReader: files starting with FF D8, decoded by JpegDecoder (libjpeg with its default
// parameters, the converter's scan and pixel limits) into 24-bit RGB (three components) or 8-bit
// grey (one component), at a reduced libjpeg scale when a hint allows it. Other component counts
// (CMYK) and data precisions other than 8 bits are not recognised.
#pragma once

#include <memory>
#include <string>

#include "image_reader.h"
#include "readers/source_file.h"

namespace varnel {

class JpegDecoder;

class JpegReader : public ImageReader {
  public:
    JpegReader();
    ~JpegReader() override;

    void TakeHint(const DecodeHint& hint) override { hint_ = &hint; }
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    void Close() override;
    std::string damage() const override { return damage_; }

  private:
    unsigned ScaleDenominator() const;

    const DecodeHint* hint_ = nullptr;
    UniqueFile file_;
    RasterImage* image_ = nullptr;
    std::unique_ptr<JpegDecoder> decoder_;
    std::string damage_;
};

}  // namespace varnel
