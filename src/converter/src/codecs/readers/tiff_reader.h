// TiffReader: any TIFF that libtiff's RGBA interface reads, always produced as 24-bit RGB (alpha
// dropped without blending). Non-TIFF files are refused silently. Striped 8-bit RGB pictures
// stored top to bottom are read row by row straight into the image, with the same pixels the RGBA
// interface gives; should that fail anywhere, the picture is read again through the RGBA
// interface, so that every file decodes as it would through that interface alone. The ICC
// profile and XMP packet are kept as the picture's metadata, and by the wider reader the EXIF
// tags and IPTC records too.
// libtiff undoes the mirrorings of the Orientation tag (2 to 4) and, for 5 to 8, the mirroring
// of the orientation that shares their first row (6 with 2, 7 with 3, 8 with 4), never a quarter
// turn: orientation() tells what is left to turn the picture upright.
// Under varnel-convert's policy (read_policy.h) the reader keeps the transparency of a file whose
// first extra sample is alpha (32-bit alpha-red-green-blue with straight, not premultiplied,
// colours and hasAlpha), reads 8-bit CMYK pictures through their own CMYK profile when lcms2 can
// use it (else libtiff's formula, the profile then left out), and reports a picture whose strips
// or tiles libtiff could read only in part as damaged ("TIFF strip or tile unreadable", with
// libtiff's first error); the windows' policy ignores such errors.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codecs/image_reader.h"
#include "codecs/readers/read_policy.h"
#include "codecs/tiff_support.h"

namespace varnel {

class CmykProfileTransform;

class TiffReader : public ImageReader {
  public:
    explicit TiffReader(const ReadPolicy& policy = kWindowsReadPolicy) : policy_(policy) {}

    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    bool hasAlpha() const override { return alpha_; }
    std::string damage() const override { return damage_; }
    int orientation() const override { return orientation_; }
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
    // CMYK through the file's own profile (tiff_cmyk.cpp), in the wider set only: Read when the
    // picture is read, NotCmyk when it is not such a file (nothing read), Failed when a read
    // failed part-way (the handle must be opened again).
    enum class CmykRead { NotCmyk, Read, Failed };
    CmykRead ReadCmykThroughProfile();
    bool CmykSamplesReadable();
    bool ReadCmykStrips(const CmykProfileTransform& profile);
    bool ReadCmykTiles(const CmykProfileTransform& profile);
    bool DecodeWithAlpha(std::uint16_t alphaKind);
    bool ReadAlphaRows(bool associated);
    bool ReadRgbaWithAlpha(bool premultiplied);
    // After a successful read through the RGBA interface that began with errorsBefore errors:
    // the damage libtiff reported, when the policy reports it.
    void NoteDamage(int errorsBefore);

    std::vector<std::uint8_t> rawTile_;  // lent to libtiff: outlives tif_
    TiffErrors errors_;
    TiffHandle tif_;
    RasterImage* image_ = nullptr;
    std::string path_;
    bool rgbaOnly_ = false;
    bool decodedByRows_ = false;
    ReadPolicy policy_;
    bool alpha_ = false;
    int orientation_ = 0;
    std::string damage_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    PictureMetadata metadata_;
};

}  // namespace varnel
