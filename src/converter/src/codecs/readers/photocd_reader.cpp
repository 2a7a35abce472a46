/*
 * Decodes one of three fixed-size pictures in a Photo CD file into 24-bit RGB. Recognise checks
 * the size and signature and keeps the file open; Decode seeks to the chosen picture, reads
 * brightness and half-resolution colour two rows at a time and converts each pixel. It closes the
 * file at the end, so another Decode needs a new Recognise.
 */
#include "codecs/readers/photocd_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "converter/backing_store.h"

namespace varnel {
namespace {

// The largest picture ends at 196608 + 768 x 512 x 3 / 2 = 786432, so a file of this size has room
// for any of the three.
constexpr long long kMinimumSize = 1048576;
constexpr long long kSignatureOffset = 2048;

struct ResolutionInfo {
    int width;
    int height;
    long long offset;
};

ResolutionInfo Info(PhotoCdResolution resolution) {
    switch (resolution) {
        case PhotoCdResolution::Base16:
            return {192, 128, 8192};
        case PhotoCdResolution::Base4:
            return {384, 256, 47104};
        case PhotoCdResolution::Base:
            break;
    }
    return {768, 512, 196608};
}

// Rounds to nearest and clamps before the cast, because converting a double beyond a byte's range
// is undefined.
std::uint8_t Channel(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

}  // namespace

void PhotoCdToRgb(int y, int c1, int c2, std::uint8_t* rgb) {
    // At c1 = 156 and c2 = 137 both differences are 0 and the pixel is grey: y = 100 gives 141 in
    // all three channels.
    const double c1d = c1 - 156;
    const double c2d = c2 - 137;
    rgb[0] = Channel(1.407488 * y + 1.3230336 * c2d + 0.0000256 * c1d);
    rgb[1] = Channel(1.407488 * y - (0.67392 * c2d + 0.3954176 * c1d));
    rgb[2] = Channel(1.407488 * y + 0.0000256 * c2d + 2.0360448 * c1d);
}

bool PhotoCdReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    file_ = OpenSource(path);
    char signature[4] = {};
    if (!file_ || FileSize(file_.get()) < kMinimumSize ||
        !ReadAt(file_.get(), kSignatureOffset, signature, sizeof signature) ||
        std::memcmp(signature, "PCD_", 4) != 0) {
        return false;
    }
    image_ = &image;
    return true;
}

bool PhotoCdReader::Decode() {
    if (image_ == nullptr) return false;
    const ResolutionInfo info = Info(resolution_);
    const auto width = static_cast<std::size_t>(info.width);
    BackingStore luma0, luma1, chroma;
    bool ok = image_->Allocate(info.width, info.height, 24, 0) && luma0.Allocate(width) &&
              luma1.Allocate(width) && chroma.Allocate(width) &&
              std::fseek(file_.get(), static_cast<long>(info.offset), SEEK_SET) == 0;
    // Each pass reads row y, row y + 1, then width / 2 bytes of c1 and width / 2 of c2, in file
    // order. One colour pair serves a 2 x 2 block: x = 4 and x = 5 both take c1[2].
    for (int y = 0; ok && y + 1 < info.height; y += 2) {
        ok = std::fread(luma0.data(), 1, width, file_.get()) == width &&
             std::fread(luma1.data(), 1, width, file_.get()) == width &&
             std::fread(chroma.data(), 1, width, file_.get()) == width;
        const std::uint8_t* c1 = chroma.data();
        const std::uint8_t* c2 = chroma.data() + width / 2;
        for (std::size_t x = 0; ok && x < width; ++x) {
            PhotoCdToRgb(luma0.data()[x], c1[x / 2], c2[x / 2], image_->Row(y) + 3 * x);
            PhotoCdToRgb(luma1.data()[x], c1[x / 2], c2[x / 2], image_->Row(y + 1) + 3 * x);
        }
    }
    Close();
    return ok;
}

void PhotoCdReader::Close() {
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
