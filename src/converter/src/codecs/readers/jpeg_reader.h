// JpegReader: files starting with FF D8, decoded by JpegDecoder (libjpeg with its default
// parameters, the converter's scan and pixel limits) into 24-bit RGB (three components) or 8-bit
// grey (one component), at a reduced libjpeg scale when a hint allows it. Other component counts
// (CMYK) and data precisions other than 8 bits are not recognised.
// With everyLayout (read_policy.h) it also reads CMYK and YCCK pictures into 24-bit
// sRGB, through the file's CMYK profile when lcms2 can use it (CmykProfileTransform), else by the
// fixed formula (CmykRowToRgb); the samples count as inverted when the file has Adobe's APP14
// marker. With keepTags it keeps the EXIF, XMP and ICC profile markers as the picture's metadata;
// a CMYK picture's profile is not kept, since it does not describe the RGB pixels made from it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "codecs/image_reader.h"
#include "codecs/readers/read_policy.h"
#include "codecs/readers/source_file.h"

namespace varnel {

class JpegDecoder;

class JpegReader : public ImageReader {
  public:
    explicit JpegReader(const ReadPolicy& policy = kWindowsReadPolicy);
    ~JpegReader() override;

    void TakeHint(const DecodeHint& hint) override { hint_ = &hint; }
    bool Recognise(const std::string& path, RasterImage& image) override;
    // Recognise on a file already open for reading at its start (a file held in memory).
    bool RecogniseFile(UniqueFile file, RasterImage& image);
    bool Decode() override;
    void Close() override;
    std::string damage() const override { return damage_; }
    PictureMetadata TakeMetadata() override { return std::move(metadata_); }

  private:
    unsigned ScaleDenominator() const;

    const DecodeHint* hint_ = nullptr;
    UniqueFile file_;
    RasterImage* image_ = nullptr;
    std::unique_ptr<JpegDecoder> decoder_;
    std::string damage_;
    ReadPolicy policy_;
    PictureMetadata metadata_;
};

}  // namespace varnel
