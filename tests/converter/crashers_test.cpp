// Hostile inputs, and inputs that once crashed or hung a reader (found by fuzzing). Each must give
// a clean result through every operation and through varnel-convert's wider set of readers, and
// leave no backing file behind. The folder is never
// empty: scripts/make-crashers.py writes its seed inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "converter/convert_picture.h"
#include "converter/converter.h"
#include "converter/decode.h"
#include "converter/jpeg_decode.h"
#include "converter/picture_size.h"
#include "fixtures.h"

namespace varnel {
namespace {

// Rows for the thumbnails' scaled decode, refused above a preview's share of memory.
class BufferRows : public RgbRows {
  public:
    bool Allocate(int width, int height) override {
        if (width <= 0 || height <= 0 || 3LL * width * height > (64LL << 20)) return false;
        width_ = width;
        pixels_.assign(static_cast<std::size_t>(3) * width * height, 0);
        return true;
    }
    std::uint8_t* Row(int y) override {
        return pixels_.data() + static_cast<std::size_t>(3) * width_ * y;
    }

  private:
    int width_ = 0;
    std::vector<std::uint8_t> pixels_;
};

TEST(CrashersTest, EveryFileGivesACleanResult) {
    const std::filesystem::path folder = std::string(VARNEL_TEST_DATA) + "/converter/crashers";
    test::TempDir dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() == ".md") continue;
        ++files;
        RasterImage image;
        const ConvertResult decoded = DecodeImageFile(path, image);
        EXPECT_TRUE(decoded == ConvertOk || decoded == ConvertUnreadable) << path;
        const ConvertResult expected = decoded == ConvertOk ? ConvertOk : ConvertUnreadable;
        EXPECT_EQ(ConvertToBmp(path, dir / "out.bmp"), expected) << path;
        EXPECT_EQ(ConvertToPng(path, dir / "out.png", 24), expected) << path;
        EXPECT_EQ(ConvertToJpeg(path, dir / "out.jpg", false, 75, true, 0), expected) << path;
        EXPECT_EQ(ConvertToTiff(path, dir / "out.tif", true), expected) << path;
        EXPECT_EQ(dir.BackingFiles(), 0) << path;
        // varnel-convert's wider set of readers, and its conversions to formats with and
        // without transparency.
        Picture picture;
        const ConvertResult wide = DecodeWideFile(path, picture);
        EXPECT_TRUE(wide == ConvertOk || wide == ConvertUnreadable) << path;
        for (const OutputFormat format : {OutputFormat::Png, OutputFormat::Jpeg}) {
            ConversionSettings settings;
            settings.format = format;
            EXPECT_EQ(ConvertPicture(path, dir / "wide.out", settings), wide) << path;
        }
        EXPECT_EQ(dir.BackingFiles(), 0) << path;
        // The thumbnails decode JPEG files from memory, scaled to a thumbnail or a preview box.
        const test::Bytes bytes = test::ReadBytes(path);
        for (const int box : {115, 800}) {
            BufferRows rows;
            DecodeJpegScaled(
                bytes.data(), bytes.size(),
                [box](JpegSize full) {
                    return JpegSize{std::max(1, std::min(full.width, box)),
                                    std::max(1, std::min(full.height, box))};
                },
                rows);
        }
    }
    EXPECT_GE(files, 5) << "no inputs in " << folder << ": the check would prove nothing";
}

// varnel-convert's wider set of readers takes every file too, and a conversion of it succeeds
// exactly when its decode does.
TEST(CrashersTest, TheWiderReadersGiveACleanResult) {
    const std::filesystem::path folder = std::string(VARNEL_TEST_DATA) + "/converter/crashers";
    test::TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".md") continue;
        const std::string path = entry.path().string();
        Picture picture;
        const ConvertResult decoded = DecodeWideFile(path, picture);
        EXPECT_TRUE(decoded == ConvertOk || decoded == ConvertUnreadable) << path;
        ConversionSettings settings;
        settings.format = OutputFormat::WebP;
        EXPECT_EQ(ConvertPicture(path, dir / "out.webp", settings), decoded) << path;
        EXPECT_EQ(dir.BackingFiles(), 0) << path;
        // The header step, which the estimates and --dry-run use, reads every file too, and
        // gives the size the readers decode.
        const std::optional<PictureHeader> header = ReadPictureHeader(path);
        if (decoded == ConvertOk) {
            ASSERT_TRUE(header.has_value()) << path;
            EXPECT_EQ(header->width, static_cast<std::uint32_t>(picture.image.width())) << path;
            EXPECT_EQ(header->height, static_cast<std::uint32_t>(picture.image.height())) << path;
        }
    }
}

// Found by fuzzing the thumbnails' decode: a few bytes claiming a progressive picture within
// kMaxPixels made libjpeg take hundreds of MB for its coefficient buffer, in each of the ten
// thumbnail workers. The scaled decode refuses them, promptly.
TEST(CrashersTest, ThumbnailsRefuseProgressivePicturesBeyondTheirMemory) {
    const std::filesystem::path folder =
        std::string(VARNEL_TEST_DATA) + "/converter/thumbnail-crashers";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".md") continue;
        ++files;
        const test::Bytes bytes = test::ReadBytes(entry.path().string());
        for (const int box : {115, 800}) {
            BufferRows rows;
            EXPECT_EQ(DecodeJpegScaled(
                          bytes.data(), bytes.size(),
                          [box](JpegSize) {
                              return JpegSize{box, box / 2};
                          },
                          rows),
                      JpegDecodeResult::Refused)
                << entry.path();
        }
    }
    EXPECT_GE(files, 2);
}

}  // namespace
}  // namespace varnel
