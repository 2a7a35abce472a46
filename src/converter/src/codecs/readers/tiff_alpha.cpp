// The part of TiffReader that keeps transparency: files whose first extra sample is associated
// (premultiplied) or unassociated alpha.
#include <algorithm>
#include <vector>

#include "codecs/readers/tiff_reader.h"
#include "converter/backing_store.h"

namespace varnel {
namespace {

// Straight colour from a colour premultiplied by alpha, rounded to nearest; 0 where alpha is 0.
std::uint8_t Unpremultiply(std::uint32_t colour, std::uint32_t alpha) {
    if (alpha == 0) return 0;
    return static_cast<std::uint8_t>(
        std::min<std::uint32_t>(255, (colour * 255 + alpha / 2) / alpha));
}

// One pixel of red, green, blue and alpha into alpha, red, green, blue.
void PutPixel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a,
              bool premultiplied, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(a);
    out[1] = premultiplied ? Unpremultiply(r, a) : static_cast<std::uint8_t>(r);
    out[2] = premultiplied ? Unpremultiply(g, a) : static_cast<std::uint8_t>(g);
    out[3] = premultiplied ? Unpremultiply(b, a) : static_cast<std::uint8_t>(b);
}

}  // namespace

std::uint16_t TiffReader::AlphaSample() {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (!TIFFGetField(tif_.get(), TIFFTAG_EXTRASAMPLES, &count, &kinds) || count < 1 ||
        kinds == nullptr) {
        return 0;
    }
    const bool alpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA;
    return alpha ? kinds[0] : 0;
}

bool TiffReader::ReadAlphaRows(bool associated) {
    const int errorsBefore = errors_.count;
    std::vector<std::uint8_t> row(std::size_t{width_} * 4);
    for (std::uint32_t y = 0; y < height_; ++y) {
        if (TIFFReadScanline(tif_.get(), row.data(), y, 0) != 1) return false;
        std::uint8_t* out = image_->Row(static_cast<int>(y));
        for (std::uint32_t x = 0; x < width_; ++x, out += 4) {
            const std::uint8_t* p = row.data() + 4 * std::size_t{x};
            PutPixel(p[0], p[1], p[2], p[3], associated, out);
        }
    }
    return errors_.count == errorsBefore;
}

// Through the RGBA interface, whose colours come premultiplied when premultiplied is set.
bool TiffReader::ReadRgbaWithAlpha(bool premultiplied) {
    BackingStore raster;
    const int errorsBefore = errors_.count;
    errors_.first.clear();
    if (!ReadRgbaRaster(raster)) return false;
    NoteDamage(errorsBefore);
    const auto* pixels = reinterpret_cast<const uint32_t*>(raster.data());
    for (std::uint32_t y = 0; y < height_; ++y) {  // the raster's rows run bottom to top
        const uint32_t* in = pixels + std::size_t{height_ - 1 - y} * width_;
        std::uint8_t* out = image_->Row(static_cast<int>(y));
        for (std::uint32_t x = 0; x < width_; ++x, out += 4) {
            PutPixel(TIFFGetR(in[x]), TIFFGetG(in[x]), TIFFGetB(in[x]), TIFFGetA(in[x]),
                     premultiplied, out);
        }
    }
    return true;
}

bool TiffReader::DecodeWithAlpha(std::uint16_t alphaKind) {
    const bool associated = alphaKind == EXTRASAMPLE_ASSOCALPHA;
    // The RGBA interface premultiplies unassociated alpha of colour pictures; grey ones it gives
    // as stored.
    std::uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    const bool grey =
        photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    bool ok = PixelBytes(width_, height_, 32) != 0 &&
              image_->Allocate(static_cast<int>(width_), static_cast<int>(height_), 32, 0);
    if (ok && !rgbaOnly_ && RowsReadable(4)) {
        decodedByRows_ = ReadAlphaRows(associated);
        if (!decodedByRows_) ok = Open();  // start again on a fresh handle
    }
    if (ok && !decodedByRows_) ok = ReadRgbaWithAlpha(associated || !grey);
    alpha_ = ok;
    if (ok) CollectMetadata();
    Close();
    return ok;
}

}  // namespace varnel
