// The part of TiffReader that reads CMYK pictures through their own CMYK profile (varnel-convert's
// wider set): 8-bit ink samples, four to a pixel, contiguous, stored top to bottom, in strips or
// tiles. Other CMYK files go through libtiff's RGBA interface and its fixed formula.
#include <algorithm>
#include <vector>

#include "codecs/readers/tiff_reader.h"
#include "pixels/cmyk_profile.h"
#include "tags/tiff_metadata.h"

namespace varnel {
namespace {

// Largest tile held at once: as much as libtiff itself takes in one buffer for a handle.
constexpr std::uint64_t kMaxTileBytes = std::uint64_t{256} << 20;

}  // namespace

// Photometric is the one tag that must be present; the others fall back to libtiff's defaults when
// the file leaves them out. Samples have to arrive as four contiguous ink bytes per pixel, in
// top-to-bottom rows, because the strip and tile readers pass them to the profile unchanged.
bool TiffReader::CmykSamplesReadable() {
    TIFF* tif = tif_.get();
    std::uint16_t photometric = 0, inkSet = INKSET_CMYK, bits = 0, samples = 0, planar = 0;
    std::uint16_t format = 0, orientation = 0, compression = 0;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    return photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && bits == 8 &&
           samples == 4 && planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT &&
           orientation == ORIENTATION_TOPLEFT && compression != COMPRESSION_OJPEG &&
           TIFFIsCODECConfigured(compression);
}

// TIFFReadScanline fills as many bytes as libtiff's own scanline size, so that size must equal the
// row buffer's four bytes per pixel before anything is read. Each row then becomes three bytes per
// pixel in the 24-bit image Decode allocated.
bool TiffReader::ReadCmykStrips(const CmykProfileTransform& profile) {
    if (TIFFScanlineSize64(tif_.get()) != std::uint64_t{width_} * 4) return false;
    std::vector<std::uint8_t> row(std::size_t{width_} * 4);
    for (std::uint32_t y = 0; y < height_; ++y) {
        if (TIFFReadScanline(tif_.get(), row.data(), y, 0) != 1) return false;
        profile.Row(row.data(), image_->Row(static_cast<int>(y)), static_cast<int>(width_));
    }
    return true;
}

bool TiffReader::ReadCmykTiles(const CmykProfileTransform& profile) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFF* tif = tif_.get();
    // The size limits come before the tile buffer is allocated, and the raw buffer must be set up
    // before the first TIFFReadTile.
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) ||
        !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight) || tileWidth < 1 || tileHeight < 1 ||
        TIFFTileRowSize64(tif) != std::uint64_t{tileWidth} * 4 ||
        TIFFTileSize64(tif) != std::uint64_t{tileWidth} * tileHeight * 4 ||
        TIFFTileSize64(tif) > kMaxTileBytes || !PrepareRawTileBuffer()) {
        return false;
    }
    std::vector<std::uint8_t> tile(std::size_t{tileWidth} * tileHeight * 4);
    // Steps are clipped to what is left, so both counters end exactly on the picture's edge and
    // cannot wrap. With a width of 100 and tiles of 64, left goes 0, 64, 100 and across is 64,
    // then 36.
    for (std::uint32_t top = 0; top < height_; top += std::min(tileHeight, height_ - top)) {
        for (std::uint32_t left = 0; left < width_; left += std::min(tileWidth, width_ - left)) {
            if (TIFFReadTile(tif, tile.data(), left, top, 0, 0) < 0) return false;
            const auto across = static_cast<int>(std::min(tileWidth, width_ - left));
            const std::uint32_t rows = std::min(tileHeight, height_ - top);
            for (std::uint32_t y = 0; y < rows; ++y) {
                // Edge tiles are decoded at full size too, so the source stride stays tileWidth
                // even where fewer pixels are used.
                profile.Row(tile.data() + std::size_t{y} * tileWidth * 4,
                            image_->Row(static_cast<int>(top + y)) + std::size_t{left} * 3, across);
            }
        }
    }
    return true;
}

TiffReader::CmykRead TiffReader::ReadCmykThroughProfile() {
    if (!CmykSamplesReadable()) return CmykRead::NotCmyk;
    std::vector<std::uint8_t> icc = CollectTiffMetadata(tif_.get()).icc;
    const CmykProfileTransform profile(icc, false);
    if (!profile) return CmykRead::NotCmyk;
    // Counted after the tags are read, so only errors raised by the pixel reads matter. One that
    // libtiff reports while still returning success also gives Failed; Decode then reopens the
    // file and overwrites any rows already converted.
    const int errorsBefore = errors_.count;
    const bool read = TIFFIsTiled(tif_.get()) ? ReadCmykTiles(profile) : ReadCmykStrips(profile);
    return read && errors_.count == errorsBefore ? CmykRead::Read : CmykRead::Failed;
}

}  // namespace varnel
