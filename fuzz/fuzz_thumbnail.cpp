// libFuzzer target for the guarded, scaled JPEG decode the thumbnail grid and the preview use:
// the input is the JPEG file's bytes, held in memory as the grid holds them. The wanted size
// follows the grid's rule (the picture shrunk to fit a box, never enlarged); the box is the
// thumbnail's 115 x 115 or, for every third input length, a preview's 800 x 600, so that both
// the reduced scales and fuller decodes are exercised.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "converter/jpeg_decode.h"

namespace {

// Rows in one buffer, refused above the preview's share of memory as a failed allocation.
class BufferRows : public varnel::RgbRows {
  public:
    bool Allocate(int width, int height) override {
        constexpr long long kMaxBytes = 64LL << 20;
        if (width <= 0 || height <= 0 || 3LL * width * height > kMaxBytes) return false;
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(3) * width * height, 0);
        return true;
    }
    std::uint8_t* Row(int y) override {
        if (y < 0 || y >= height_) __builtin_trap();  // the decoder wrote outside its picture
        return pixels_.data() + static_cast<std::size_t>(3) * width_ * y;
    }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

varnel::JpegSize FitInto(varnel::JpegSize full, int boxWidth, int boxHeight) {
    if (full.width <= boxWidth && full.height <= boxHeight) return full;
    const double scale = std::min(static_cast<double>(boxWidth) / full.width,
                                  static_cast<double>(boxHeight) / full.height);
    return {std::max(1, static_cast<int>(full.width * scale)),
            std::max(1, static_cast<int>(full.height * scale))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool preview = size % 3 == 0;
    BufferRows rows;
    varnel::DecodeJpegScaled(
        data, size,
        [preview](varnel::JpegSize full) {
            return preview ? FitInto(full, 800, 600) : FitInto(full, 115, 115);
        },
        rows);
    return 0;
}
