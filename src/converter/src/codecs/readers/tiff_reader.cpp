#include "codecs/readers/tiff_reader.h"

#include "converter/backing_store.h"
#include "tags/exiv2_tags.h"
#include "tags/tiff_metadata.h"

namespace varnel {

bool TiffReader::Open() {
    TiffOptions options(errors_);
    // "m": read through ordinary reads, never through a mapping of a file that may change.
    tif_.reset(TIFFOpenExt(path_.c_str(), "rm", options.get()));
    return tif_ != nullptr;
}

bool TiffReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    path_ = path;
    decodedByRows_ = false;
    metadata_ = {};
    alpha_ = false;
    orientation_ = 0;
    damage_.clear();
    if (!Open() || !TIFFGetField(tif_.get(), TIFFTAG_IMAGEWIDTH, &width_) ||
        !TIFFGetField(tif_.get(), TIFFTAG_IMAGELENGTH, &height_) || width_ < 1 || height_ < 1) {
        return false;
    }
    image_ = &image;
    return true;
}

namespace {

// What the RGBA interface leaves of each Orientation value: it mirrors 5 to 8 as it does the
// orientation with the same first row (5 as 1, 6 as 2, 7 as 3, 8 as 4), so their pixels come out
// mirrored, not turned. The turn that stands such a picture upright, as an EXIF value, by the
// file's value (values outside 1..8 are read as 1).
constexpr int kTurnLeft[9] = {1, 1, 1, 1, 1, 5, 7, 5, 7};

int TurnLeft(TIFF* tif) {
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    return orientation <= 8 ? kTurnLeft[orientation] : 1;
}

// Largest raw tile buffer the reader hands libtiff; larger uncompressed tiles are refused.
constexpr tmsize_t kMaxRawTileBytes = tmsize_t{256} << 20;

}  // namespace

// libtiff (4.5.0) refuses the first uncompressed tile of a file it reads without a mapping unless
// its raw buffer holds exactly one tile, but sizes that buffer itself in whole KiB. Giving it a
// buffer of exactly one tile lets such files decode; tiles whose data is larger are still refused.
bool TiffReader::PrepareRawTileBuffer() {
    if (!TIFFIsTiled(tif_.get())) return true;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_NONE) return true;
    const tmsize_t tileBytes = TIFFTileSize(tif_.get());
    if (tileBytes <= 0 || tileBytes > kMaxRawTileBytes) return false;
    rawTile_.assign(static_cast<std::size_t>(tileBytes), 0);
    return TIFFReadBufferSetup(tif_.get(), rawTile_.data(), tileBytes) != 0;
}

// Rows libtiff decodes are the picture's own bytes only for 8-bit unsigned RGB with the given
// number of samples (3, or 4 with alpha), contiguous, in strips, stored top to bottom, in a
// compression that yields those samples (not JPEG, whose strips may hold YCbCr).
bool TiffReader::RowsReadable(std::uint16_t samplesPerPixel) {
    TIFF* tif = tif_.get();
    std::uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, format = 0;
    std::uint16_t orientation = 0, compression = 0;
    if (TIFFIsTiled(tif) || !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    return photometric == PHOTOMETRIC_RGB && bits == 8 && samples == samplesPerPixel &&
           planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT &&
           orientation == ORIENTATION_TOPLEFT && compression != COMPRESSION_JPEG &&
           compression != COMPRESSION_OJPEG && TIFFIsCODECConfigured(compression) &&
           TIFFScanlineSize64(tif) == std::uint64_t{width_} * samplesPerPixel;
}

bool TiffReader::ReadRows() {
    const int errorsBefore = errors_.count;
    for (std::uint32_t y = 0; y < height_; ++y) {
        if (TIFFReadScanline(tif_.get(), image_->Row(static_cast<int>(y)), y, 0) != 1) {
            return false;
        }
    }
    return errors_.count == errorsBefore;
}

// The whole picture through libtiff's RGBA interface, rows bottom to top.
bool TiffReader::ReadRgbaRaster(BackingStore& raster) {
    return PrepareRawTileBuffer() && raster.Allocate(PixelBytes(width_, height_, 32)) &&
           TIFFReadRGBAImage(tif_.get(), width_, height_,
                             reinterpret_cast<uint32_t*>(raster.data()), 0) != 0;
}

void TiffReader::NoteDamage(int errorsBefore) {
    if (!policy_.reportDamage || errors_.count == errorsBefore) return;
    damage_ = "TIFF strip or tile unreadable";
    std::string text = errors_.first;
    if (text.empty()) return;
    if (text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    damage_ += " (" + text + ")";
}

bool TiffReader::ReadRgba() {
    BackingStore raster;
    const int errorsBefore = errors_.count;
    errors_.first.clear();
    if (!ReadRgbaRaster(raster)) return false;
    NoteDamage(errorsBefore);
    const auto* pixels = reinterpret_cast<const uint32_t*>(raster.data());
    // The raster's rows run bottom to top; alpha is dropped without blending.
    for (std::uint32_t y = 0; y < height_; ++y) {
        const uint32_t* in = pixels + std::size_t{height_ - 1 - y} * width_;
        std::uint8_t* out = image_->Row(static_cast<int>(y));
        for (std::uint32_t x = 0; x < width_; ++x, out += 3) {
            out[0] = static_cast<std::uint8_t>(TIFFGetR(in[x]));
            out[1] = static_cast<std::uint8_t>(TIFFGetG(in[x]));
            out[2] = static_cast<std::uint8_t>(TIFFGetB(in[x]));
        }
    }
    return true;
}

bool TiffReader::Decode() {
    if (image_ == nullptr) return false;
    orientation_ = TurnLeft(tif_.get());
    if (const std::uint16_t alphaKind = policy_.keepAlpha ? AlphaSample() : 0; alphaKind != 0) {
        return DecodeWithAlpha(alphaKind);
    }
    bool ok = PixelBytes(width_, height_, 32) != 0 &&
              image_->Allocate(static_cast<int>(width_), static_cast<int>(height_), 24, 0);
    if (ok && policy_.cmykThroughProfile) {
        const CmykRead cmyk = ReadCmykThroughProfile();
        if (cmyk == CmykRead::Read) {
            metadata_ = CollectTiffMetadata(tif_.get());
            metadata_.icc.clear();  // the pixels are sRGB now
            Close();
            return true;
        }
        if (cmyk == CmykRead::Failed) ok = Open();  // start again on a fresh handle
    }
    if (ok && !rgbaOnly_ && RowsReadable(3)) {
        decodedByRows_ = ReadRows();
        // A row that failed: start again on a fresh handle, as though rows were never read.
        if (!decodedByRows_) ok = Open();
    }
    if (ok && !decodedByRows_) ok = ReadRgba();
    if (ok) CollectMetadata();
    Close();
    return ok;
}

void TiffReader::CollectMetadata() {
    metadata_ = CollectTiffMetadata(tif_.get());
    // varnel-convert's wider set carries the EXIF and IPTC tags too.
    if (policy_.keepTags) ReadTiffExifAndIptc(path_, metadata_.exif, metadata_.iptc);
}

void TiffReader::Close() {
    tif_.reset();  // before the raw tile buffer it may use
    rawTile_.clear();
    image_ = nullptr;
}

}  // namespace varnel
