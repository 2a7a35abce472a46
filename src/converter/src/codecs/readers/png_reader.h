// PngReader: PNG files through libpng. Palette files give 8-bit images with their palette, grey
// files 8-bit grey (samples below 8 bits expanded to full grey levels; the alpha of grey-with-alpha
// files is stripped, the grey levels kept unchanged), RGB 24-bit and RGB with alpha 32-bit
// alpha-red-green-blue. The policy decides the rest (read_policy.h). The windows' policy reads up
// to 8 bits per sample, ignores tRNS chunks and corrects gamma to a screen gamma of 2.2 from the
// file's sRGB or gAMA chunk (0.45455 when it has neither). varnel-convert's keeps transparency
// (files with an alpha channel or a tRNS chunk give 32-bit alpha-red-green-blue with hasAlpha,
// grey and palette colours expanded to red, green, blue), reads 16-bit files rounded to 8 bits,
// takes the samples as stored (no gamma correction) and keeps the eXIf, iCCP and XMP (iTXt)
// chunks as the picture's metadata. Both accept what libpng takes as a benign error: a tRNS chunk
// before PLTE is dropped and the file read without it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "codecs/image_reader.h"
#include "codecs/readers/read_policy.h"
#include "codecs/readers/source_file.h"

namespace varnel {

struct PngDecompressor;

// Number of libpng read sessions the calling thread has started; files without the PNG signature
// never start one.
int PngDecodersStarted();

class PngReader : public ImageReader {
  public:
    explicit PngReader(const ReadPolicy& policy = kWindowsReadPolicy);
    ~PngReader() override;

    bool Recognise(const std::string& path, RasterImage& image) override;
    // Recognise on a file already open for reading at its start (a file held in memory).
    bool RecogniseFile(UniqueFile file, RasterImage& image);
    bool Decode() override;
    bool hasAlpha() const override { return alpha_; }
    void Close() override;
    PictureMetadata TakeMetadata() override { return std::move(metadata_); }

  private:
    UniqueFile file_;
    RasterImage* image_ = nullptr;
    std::unique_ptr<PngDecompressor> png_;
    ReadPolicy policy_;
    bool alpha_ = false;  // the decoded image's alpha is the file's transparency
    PictureMetadata metadata_;
};

}  // namespace varnel
