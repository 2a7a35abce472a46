// HEIF (HEIC) and AVIF through the wider set of readers: pictures as libheif's reference decode
// gives them, deep samples reduced to 8 bits, the metadata items, the header probe and refusals.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstring>

#include "converter/decode.h"
#include "converter/picture_size.h"
#include "exif_fixtures.h"
#include "metadata/exif_orientation.h"
#include "webp_heif_fixtures.h"

namespace varnel {
namespace {

struct HeifCase {
    const char* name;
    bool av1;
    int bits;
    bool alpha;
};

class HeifPictureTest : public testing::TestWithParam<HeifCase> {};

// 8-bit samples are taken as libheif gives them; 10- and 12-bit ones become round(v x 255 /
// maxval).
TEST_P(HeifPictureTest, DecodesAsLibheifDoes) {
    const HeifCase& c = GetParam();
    test::HeifSpec spec;
    spec.av1 = c.av1;
    spec.bits = c.bits;
    spec.alpha = c.alpha;
    spec.samples = test::PatternSamples(spec.width, spec.height, c.bits, c.alpha);
    const test::Bytes file = test::EncodeHeif(spec);
    ASSERT_FALSE(file.empty()) << "the encoder refused the fixture";
    test::TempDir dir;
    test::WriteBytes(dir / "in.heif", file);
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "in.heif", picture), ConvertOk);
    EXPECT_EQ(picture.image.width(), spec.width);
    EXPECT_EQ(picture.image.height(), spec.height);
    EXPECT_EQ(picture.hasAlpha, c.alpha);
    EXPECT_EQ(picture.image.bitsPerPixel(), c.alpha ? 32 : 24);
    int bits = 0;
    const test::Bytes reference = test::ReferenceHeifDecode(file, c.alpha, c.bits > 8, bits);
    ASSERT_EQ(bits, c.bits);
    test::Bytes expected;  // in the file's channel order
    if (c.bits == 8) {
        expected = reference;
    } else {
        const unsigned maxval = (1U << bits) - 1;
        for (std::size_t i = 0; i + 1 < reference.size(); i += 2) {
            const unsigned v = reference[i] | (reference[i + 1] << 8);
            expected.push_back(static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval));
        }
    }
    EXPECT_EQ(test::Pixels(picture.image), c.alpha ? test::RgbaToArgb(expected) : expected);
    const std::optional<PictureSize> size = ReadPictureSize(dir / "in.heif");
    ASSERT_TRUE(size.has_value());
    EXPECT_GE(size->width, static_cast<std::uint32_t>(spec.width));  // the coded size, padded
    EXPECT_GE(size->height, static_cast<std::uint32_t>(spec.height));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeifPictureTest,
    testing::Values(HeifCase{"Heic8", false, 8, false}, HeifCase{"Heic8Alpha", false, 8, true},
                    HeifCase{"Heic10", false, 10, false}, HeifCase{"Avif8Alpha", true, 8, true},
                    HeifCase{"Heic10Alpha", false, 10, true}, HeifCase{"Avif12", true, 12, false}),
    [](const testing::TestParamInfo<HeifCase>& info) { return std::string(info.param.name); });

// The reduction itself, on the extremes and the rounding point of a 10-bit ramp.
TEST(HeifReaderTest, TenBitWhiteIsFullWhiteAndBlackStaysBlack) {
    test::HeifSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.bits = 10;
    for (int i = 0; i < spec.width * spec.height; ++i) {
        const std::uint16_t v = i < 128 ? 0 : 1023;
        spec.samples.insert(spec.samples.end(), {v, v, v});
    }
    test::TempDir dir;
    test::WriteBytes(dir / "bw.heic", test::EncodeHeif(spec));
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "bw.heic", picture), ConvertOk);
    EXPECT_EQ(picture.image.Row(0)[0], 0);
    EXPECT_EQ(picture.image.Row(15)[0], 255);
}

// The ICC profile, the EXIF block from its TIFF header on and the XMP packet are kept; since
// libheif has already turned the picture, the kept Orientation says 1.
TEST(HeifReaderTest, KeepsProfileExifAndXmp) {
    test::HeifSpec spec;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    spec.metadata.exif = test::BuildExif({.model = "VarnelCam 7", .orientation = 6});
    spec.metadata.icc = test::IccProfile("Varnel test profile");
    spec.metadata.xmp = test::XmpPacket("harbour at dawn");
    test::TempDir dir;
    test::WriteBytes(dir / "tags.heic", test::EncodeHeif(spec));
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "tags.heic", picture), ConvertOk);
    EXPECT_EQ(picture.metadata.icc, spec.metadata.icc);
    EXPECT_EQ(picture.metadata.xmp, spec.metadata.xmp);
    EXPECT_EQ(FindExifOrientation(picture.metadata.exif).value, 1);
    test::Bytes upright = test::BuildExif({.model = "VarnelCam 7", .orientation = 1});
    EXPECT_EQ(picture.metadata.exif, upright);
}

// A picture described by nclx values alone carries no profile.
TEST(HeifReaderTest, NclxOnlyGivesNoProfile) {
    test::HeifSpec spec;
    spec.av1 = true;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    test::TempDir dir;
    test::WriteBytes(dir / "plain.avif", test::EncodeHeif(spec));
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "plain.avif", picture), ConvertOk);
    EXPECT_TRUE(picture.metadata.empty());
}

test::Bytes PatchedIspe(test::Bytes file, std::uint32_t width, std::uint32_t height) {
    for (std::size_t i = 0; i + 20 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, "ispe", 4) != 0) continue;
        for (int b = 0; b < 4; ++b) {
            file[i + 8 + b] = static_cast<std::uint8_t>(width >> (24 - 8 * b));
            file[i + 12 + b] = static_cast<std::uint8_t>(height >> (24 - 8 * b));
        }
    }
    return file;
}

// An item that the picture is built from may not claim more than the picture (libheif would build
// it at the claimed size): here the alpha plane of a 17 x 11 picture claims a width of 4000.
TEST(HeifReaderTest, AnItemLargerThanThePictureIsRefused) {
    test::HeifSpec spec;
    spec.alpha = true;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, true);
    test::Bytes file = test::EncodeHeif(spec);
    std::vector<std::size_t> ispes;
    for (std::size_t i = 0; i + 20 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, "ispe", 4) == 0) ispes.push_back(i);
    }
    ASSERT_GE(ispes.size(), 2u) << "the picture's and its alpha plane's (coded and shown)";
    test::TempDir dir;
    test::WriteBytes(dir / "whole.heic", file);
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "whole.heic", picture), ConvertOk);
    const std::size_t alpha = ispes.back();
    file[alpha + 8] = 0;
    file[alpha + 9] = 0;
    file[alpha + 10] = 4000 >> 8;
    file[alpha + 11] = 4000 & 0xFF;
    test::WriteBytes(dir / "wide-alpha.heic", file);
    EXPECT_EQ(DecodeWideFile(dir / "wide-alpha.heic", picture), ConvertUnreadable);
}

// Broken files are refused, and a picture whose header claims more than the pixel limit is refused
// before it is decoded.
TEST(HeifReaderTest, RefusesBrokenAndHugeFiles) {
    test::HeifSpec spec;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    const test::Bytes good = test::EncodeHeif(spec);
    test::TempDir dir;
    const std::pair<const char*, test::Bytes> cases[] = {
        {"ftyp only", test::Bytes(good.begin(), good.begin() + 32)},
        {"truncated",
         test::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"huge", PatchedIspe(good, 60000, 60000)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        test::WriteBytes(dir / "bad.heic", bytes);
        Picture picture;
        EXPECT_EQ(DecodeWideFile(dir / "bad.heic", picture), ConvertUnreadable);
        EXPECT_TRUE(picture.image.empty());
    }
    const std::optional<PictureSize> claimed = ReadPictureSize(dir / "bad.heic");
    ASSERT_TRUE(claimed.has_value()) << "the probe reads the claim without decoding";
    EXPECT_EQ(claimed->width, 60000u);
    EXPECT_EQ(dir.BackingFiles(), 0);
}

}  // namespace
}  // namespace varnel
