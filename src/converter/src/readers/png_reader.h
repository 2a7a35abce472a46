// PngReader: PNG files up to 8 bits per sample through libpng. Palette files give 8-bit images
// with their palette, grey files 8-bit grey (samples below 8 bits expanded to full grey levels;
// the alpha of grey-with-alpha files is stripped, the grey levels kept unchanged), RGB 24-bit and
// RGB with alpha 32-bit alpha-red-green-blue. tRNS chunks are ignored. Gamma is corrected to a
// screen gamma of 2.2 from the file's sRGB or gAMA chunk (0.45455 when it has neither).
// The wider mode (varnel-convert's reader table) keeps transparency instead: files with an alpha
// channel or a tRNS chunk give 32-bit alpha-red-green-blue with hasAlpha, grey and palette colours
// expanded to red, green, blue; it also keeps the eXIf, iCCP and XMP (iTXt) chunks as the
// picture's metadata.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "image_reader.h"
#include "readers/source_file.h"

namespace varnel {

struct PngDecompressor;

// Number of libpng read sessions the calling thread has started; files without the PNG signature
// never start one.
int PngDecodersStarted();

class PngReader : public ImageReader {
  public:
    // wide: the wider mode described above.
    explicit PngReader(bool wide = false);
    ~PngReader() override;

    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    bool hasAlpha() const override { return alpha_; }
    void Close() override;
    PictureMetadata TakeMetadata() override { return std::move(metadata_); }

  private:
    UniqueFile file_;
    RasterImage* image_ = nullptr;
    std::unique_ptr<PngDecompressor> png_;
    bool wide_ = false;
    bool alpha_ = false;  // the decoded image's alpha is the file's transparency
    PictureMetadata metadata_;
};

}  // namespace varnel
