// WebP and AVIF outputs of ConvertPicture: pixels, transparency, settings, tags and the target
// rules when the disk fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "converter/convert_picture.h"
#include "converter/decode.h"
#include "exif_fixtures.h"
#include "support/faulty_output_files.h"
#include "webp_heif_fixtures.h"

namespace varnel {
namespace {

constexpr int kWidth = 17;
constexpr int kHeight = 11;

ConversionSettings Settings(OutputFormat format) {
    ConversionSettings settings;
    settings.format = format;
    settings.speed = 10;  // AVIF: the encoder's fastest, for tiny pictures
    return settings;
}

std::string RgbPng(const test::TempDir& dir) {
    test::PngFixture png;
    png.width = kWidth;
    png.height = kHeight;
    png.colourType = 2;
    png.samples = test::PatternRgb(kWidth, kHeight);
    const std::string path = dir / "rgb.png";
    test::WriteBytes(path, test::EncodePng(png));
    return path;
}

std::string AlphaWebp(const test::TempDir& dir, const PictureMetadata& metadata = {}) {
    const test::Bytes webp =
        test::EncodeWebp(test::PatternRgba(kWidth, kHeight), kWidth, kHeight, true, true);
    const std::string path = dir / "alpha.webp";
    test::WriteBytes(path, metadata.empty() ? webp : test::AddWebpChunks(webp, metadata));
    return path;
}

// Mean absolute difference between the colours of a decoded output and PatternRgb (the alpha of
// 32-bit pixels set aside): small for a faithful lossy encode, large for swapped or shifted
// channels.
double ColourError(const RasterImage& image) {
    const test::Bytes expected = test::PatternRgb(kWidth, kHeight);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t* pixel = image.Row(y) + x * image.bytesPerPixel();
            const std::uint8_t* rgb = pixel + (image.bitsPerPixel() == 32 ? 1 : 0);
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(rgb[c] - expected[3 * (y * kWidth + x) + c]);
            }
        }
    }
    return sum / (3.0 * kWidth * kHeight);
}

TEST(WebpWriterTest, LosslessKeepsEveryPixel) {
    test::TempDir dir;
    ConversionSettings settings = Settings(OutputFormat::WebP);
    settings.lossless = true;
    ASSERT_EQ(ConvertPicture(RgbPng(dir), dir / "out.webp", settings), ConvertOk);
    EXPECT_EQ(test::RgbaToRgb(test::ReferenceWebpRgba(test::ReadBytes(dir / "out.webp"))),
              test::PatternRgb(kWidth, kHeight));
    // Transparency too, with the colour of fully transparent pixels.
    ASSERT_EQ(ConvertPicture(AlphaWebp(dir), dir / "alpha-out.webp", settings), ConvertOk);
    EXPECT_EQ(test::ReferenceWebpRgba(test::ReadBytes(dir / "alpha-out.webp")),
              test::PatternRgba(kWidth, kHeight));
}

// Lossy output holds alpha only when the picture has transparency; quality sets the size.
TEST(WebpWriterTest, LossyKeepsAlphaOnlyWhereThereIsSome) {
    test::TempDir dir;
    ConversionSettings settings = Settings(OutputFormat::WebP);
    for (const auto& [source, alpha] :
         {std::pair{RgbPng(dir), false}, std::pair{AlphaWebp(dir), true}}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(ConvertPicture(source, dir / "out.webp", settings), ConvertOk);
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "out.webp", picture), ConvertOk);
        EXPECT_EQ(picture.hasAlpha, alpha);
        EXPECT_EQ(picture.image.width(), kWidth);
        EXPECT_LT(ColourError(picture.image), 6.0);
    }
    settings.quality = 5;
    ASSERT_EQ(ConvertPicture(AlphaWebp(dir), dir / "q5.webp", settings), ConvertOk);
    settings.quality = 100;
    ASSERT_EQ(ConvertPicture(AlphaWebp(dir), dir / "q100.webp", settings), ConvertOk);
    EXPECT_LT(test::ReadBytes(dir / "q5.webp").size(), test::ReadBytes(dir / "q100.webp").size());
}

TEST(AvifWriterTest, KeepsSizeAndTransparency) {
    test::TempDir dir;
    for (const auto& [source, alpha] :
         {std::pair{RgbPng(dir), false}, std::pair{AlphaWebp(dir), true}}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(ConvertPicture(source, dir / "out.avif", Settings(OutputFormat::Avif)),
                  ConvertOk);
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "out.avif", picture), ConvertOk);
        EXPECT_EQ(picture.image.width(), kWidth);
        EXPECT_EQ(picture.image.height(), kHeight);
        EXPECT_EQ(picture.hasAlpha, alpha);
        EXPECT_LT(ColourError(picture.image), 6.0);
        if (alpha) {
            // Alpha survives within the codec's rounding: the fully transparent corner stays so.
            EXPECT_LE(picture.image.Row(0)[0], 8);
        }
    }
}

// --speed spans the encoder's range: the slowest setting differs from the fastest.
TEST(AvifWriterTest, SpeedReachesTheEncoder) {
    test::TempDir dir;
    ConversionSettings settings = Settings(OutputFormat::Avif);
    const std::string source = RgbPng(dir);
    settings.speed = 10;
    ASSERT_EQ(ConvertPicture(source, dir / "fast.avif", settings), ConvertOk);
    settings.speed = 0;
    ASSERT_EQ(ConvertPicture(source, dir / "slow.avif", settings), ConvertOk);
    EXPECT_NE(test::ReadBytes(dir / "fast.avif"), test::ReadBytes(dir / "slow.avif"));
}

// A write that fails part-way leaves neither a target nor a temporary file; an old target stays.
TEST(WebpAvifWriterTest, AFailingWriteLeavesNoTarget) {
    test::TempDir dir;
    const std::string source = RgbPng(dir);
    for (const OutputFormat format : {OutputFormat::WebP, OutputFormat::Avif}) {
        for (const auto step : {FaultyOutputFiles::Step::WriteAt, FaultyOutputFiles::Step::Sync,
                                FaultyOutputFiles::Step::Rename}) {
            SCOPED_TRACE(static_cast<int>(step));
            test::WriteBytes(dir / "old", {'o', 'l', 'd'});
            FaultyOutputFiles files;
            files.fault = [step](const FaultyOutputFiles::Call& call) {
                return call.step == step ? ENOSPC : 0;
            };
            {
                ScopedOutputFiles installed(files);
                // A new target is not flushed before it takes its name: no sync to fail.
                if (step != FaultyOutputFiles::Step::Sync) {
                    EXPECT_EQ(ConvertPicture(source, dir / "new", Settings(format)),
                              ConvertWriteFailed);
                }
                EXPECT_EQ(ConvertPicture(source, dir / "old", Settings(format)),
                          ConvertWriteFailed);
            }
            EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"old", "rgb.png"}));
            EXPECT_EQ(test::ReadBytes(dir / "old"), (test::Bytes{'o', 'l', 'd'}));
            EXPECT_EQ(files.OpenCount(), 0u);
        }
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

PictureMetadata Tags() {
    PictureMetadata metadata;
    metadata.exif = test::BuildExif({.model = "VarnelCam 7", .dateTaken = "2024:05:06 07:08:09"});
    metadata.icc = test::IccProfile("Varnel test profile");
    metadata.xmp = test::XmpPacket("harbour at dawn");
    return metadata;
}

// With keepMetadata the camera, the date taken, the place, the profile and the XMP title reach
// the output, as a tag reader sees them; without it none do.
TEST(WebpAvifWriterTest, KeepMetadataCarriesTheTags) {
    test::TempDir dir;
    const std::string source = AlphaWebp(dir, Tags());
    for (const OutputFormat format : {OutputFormat::WebP, OutputFormat::Avif}) {
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(std::string(format == OutputFormat::WebP ? "webp" : "avif") +
                         (keep ? " kept" : " dropped"));
            ConversionSettings settings = Settings(format);
            settings.keepMetadata = keep;
            const std::string target = dir / "out";
            ASSERT_EQ(ConvertPicture(source, target, settings), ConvertOk);
            const std::vector<std::pair<std::string, std::string>> expected = {
                {"Model", "VarnelCam 7"},
                {"DateTimeOriginal", "2024:05:06 07:08:09"},
                {"GPSLatitudeRef", "N"},
                {"ProfileDescription", "Varnel test profile"},
                {"Title", "harbour at dawn"}};
            std::vector<std::string> names;
            for (const auto& tag : expected) names.push_back(tag.first);
            const test::ExifToolValues read = test::RunExifTool(target, names);
            ASSERT_TRUE(read.ok);
            for (const auto& [name, value] : expected) {
                EXPECT_EQ(read.Get(name) == value, keep) << name << ": " << read.Get(name);
            }
            Picture picture;
            ASSERT_EQ(DecodeWideFile(target, picture), ConvertOk);
            EXPECT_EQ(picture.metadata.exif == Tags().exif, keep);
            EXPECT_EQ(picture.metadata.icc == Tags().icc, keep);
            EXPECT_EQ(picture.metadata.xmp == Tags().xmp, keep);
        }
    }
}

// A HEIC phone photo's tags reach a WebP.
TEST(WebpAvifWriterTest, HeicTagsReachWebp) {
    test::HeifSpec spec;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    spec.metadata = Tags();
    test::TempDir dir;
    test::WriteBytes(dir / "phone.heic", test::EncodeHeif(spec));
    ConversionSettings settings = Settings(OutputFormat::WebP);
    settings.keepMetadata = true;
    ASSERT_EQ(ConvertPicture(dir / "phone.heic", dir / "out.webp", settings), ConvertOk);
    const test::ExifToolValues read =
        test::RunExifTool(dir / "out.webp", {"Model", "ProfileDescription"});
    EXPECT_EQ(read.Get("Model"), "VarnelCam 7");
    EXPECT_EQ(read.Get("ProfileDescription"), "Varnel test profile");
}

}  // namespace
}  // namespace varnel
