// PNG files through varnel-convert's wider set of readers: 16-bit files of every colour type,
// samples taken as stored whatever the gamma chunks say, and the benign errors libpng lets pass;
// beside them the windows' reader, which keeps its own rules for the same files.
#include <gtest/gtest.h>

#include "converter/convert_picture.h"
#include "converter/decode.h"
#include "fixtures.h"
#include "webp_heif_fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

constexpr int kWidth = 5;
constexpr int kHeight = 3;

// A 16-bit sample rounded to 8 bits.
std::uint8_t Round16(std::uint8_t high, std::uint8_t low) {
    const unsigned v = high * 256u + low;
    return static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
}

// Samples whose low bytes make rounding and cutting to the high byte differ: 0x12F0 rounds to
// 19, not 18.
test::PngFixture Deep(int colourType, int samplesPerPixel) {
    test::PngFixture png;
    png.width = kWidth;
    png.height = kHeight;
    png.bitDepth = 16;
    png.colourType = colourType;
    const std::size_t count = std::size_t{kWidth} * kHeight * samplesPerPixel;
    for (std::size_t i = 0; i < count; ++i) {
        png.samples.push_back(static_cast<std::uint8_t>(0x12 + 37 * i));
        png.lowBytes.push_back(static_cast<std::uint8_t>(0xF0 - 11 * i));
    }
    return png;
}

// The decoded pixels the samples give: grey as it is, colour as red-green-blue, alpha first.
Bytes Expected(const test::PngFixture& png, int samplesPerPixel, bool grey, bool alpha) {
    Bytes out;
    for (std::size_t at = 0; at < png.samples.size(); at += samplesPerPixel) {
        std::uint8_t s[4];
        for (int i = 0; i < samplesPerPixel; ++i) {
            s[i] = Round16(png.samples[at + i], png.lowBytes[at + i]);
        }
        if (alpha) out.push_back(s[samplesPerPixel - 1]);
        if (grey && !alpha) {
            out.push_back(s[0]);
        } else if (grey) {
            out.insert(out.end(), {s[0], s[0], s[0]});
        } else {
            out.insert(out.end(), {s[0], s[1], s[2]});
        }
    }
    return out;
}

struct Decoded {
    ConvertResult result;
    Picture picture;
};

Decoded DecodeWide(const test::TempDir& dir, const Bytes& file) {
    test::WriteBytes(dir / "in.png", file);
    Decoded out;
    out.result = DecodeWideFile(dir / "in.png", out.picture);
    return out;
}

TEST(WidePngTest, SixteenBitFilesOfEveryColourTypeAreRoundedTo8Bits) {
    test::TempDir dir;
    struct Case {
        const char* name;
        int colourType;
        int samplesPerPixel;
        int bits;
    };
    const Case cases[] = {
        {"grey", 0, 1, 8},
        {"grey with alpha", 4, 2, 32},
        {"RGB", 2, 3, 24},
        {"RGB with alpha", 6, 4, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::PngFixture png = Deep(c.colourType, c.samplesPerPixel);
        const Decoded wide = DecodeWide(dir, test::EncodePng(png));
        ASSERT_EQ(wide.result, ConvertOk);
        EXPECT_EQ(wide.picture.image.bitsPerPixel(), c.bits);
        EXPECT_EQ(wide.picture.hasAlpha, c.bits == 32);
        const bool grey = (c.colourType & 2) == 0;
        EXPECT_EQ(test::Pixels(wide.picture.image),
                  Expected(png, c.samplesPerPixel, grey, c.bits == 32));
        // The windows read no 16-bit PNG.
        RasterImage windows;
        EXPECT_EQ(DecodeImageFile(dir / "in.png", windows), ConvertUnreadable);
    }
}

// A 16-bit RGB file whose tRNS chunk names one colour: that colour alone is transparent.
TEST(WidePngTest, SixteenBitTransparentColourIsKept) {
    test::TempDir dir;
    test::PngFixture png = Deep(2, 3);
    const std::size_t key = 3 * 7;  // pixel 7's samples
    png.chunks = {{"tRNS",
                   {png.samples[key], png.lowBytes[key], png.samples[key + 1],
                    png.lowBytes[key + 1], png.samples[key + 2], png.lowBytes[key + 2]}}};
    const Decoded wide = DecodeWide(dir, test::EncodePng(png));
    ASSERT_EQ(wide.result, ConvertOk);
    ASSERT_TRUE(wide.picture.hasAlpha);
    const Bytes rgb = Expected(png, 3, false, false);
    const Bytes pixels = test::Pixels(wide.picture.image);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pixels[4 * i], i == 7 ? 0 : 255);
        EXPECT_EQ(Bytes(pixels.begin() + 4 * i + 1, pixels.begin() + 4 * i + 4),
                  Bytes(rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3));
    }
}

// 8-bit RGB samples with the chunks that tell a gamma.
test::PngFixture WithGammaChunk(const std::string& type, const Bytes& data) {
    test::PngFixture png;
    png.width = kWidth;
    png.height = kHeight;
    png.samples = test::PatternRgb(kWidth, kHeight);
    if (!type.empty()) png.chunks = {{type, data}};
    return png;
}

// Gamma chunks change nothing: the samples are taken as stored, and a lossless WebP made of the
// file holds every one of them. The windows still correct for their screen.
TEST(WidePngTest, GammaChunksChangeNothing) {
    test::TempDir dir;
    const std::pair<const char*, test::PngFixture> cases[] = {
        {"gAMA 1.0", WithGammaChunk("gAMA", {0x00, 0x01, 0x86, 0xA0})},
        {"gAMA 1/1.6", WithGammaChunk("gAMA", {0x00, 0x00, 0xF4, 0x24})},
        {"sRGB", WithGammaChunk("sRGB", {0})},
        {"none", WithGammaChunk("", {})},
    };
    const Bytes stored = test::PatternRgb(kWidth, kHeight);
    for (const auto& [name, png] : cases) {
        SCOPED_TRACE(name);
        test::WriteBytes(dir / "in.png", test::EncodePng(png));
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "in.png", picture), ConvertOk);
        EXPECT_EQ(test::Pixels(picture.image), stored);

        ConversionSettings settings;
        settings.format = OutputFormat::WebP;
        settings.lossless = true;
        ASSERT_EQ(ConvertPicture(dir / "in.png", dir / "out.webp", settings), ConvertOk);
        EXPECT_EQ(test::RgbaToRgb(test::ReferenceWebpRgba(test::ReadBytes(dir / "out.webp"))),
                  stored);
    }
    // Gamma 1.0 against the windows' screen gamma of 2.2: their pixels change.
    test::WriteBytes(dir / "linear.png", test::EncodePng(cases[0].second));
    RasterImage windows;
    ASSERT_EQ(DecodeImageFile(dir / "linear.png", windows), ConvertOk);
    EXPECT_NE(test::Pixels(windows), stored);
}

// tRNS before PLTE is a benign error to libpng: the file is read, without the misplaced chunk.
TEST(WidePngTest, TransparencyBeforePaletteIsDroppedNotRefused) {
    test::TempDir dir;
    test::PngFixture png = WithGammaChunk("tRNS", {0, 10, 0, 20, 0, 30});
    png.palette = {1, 2, 3, 4, 5, 6};
    png.transparencyFirst = true;
    ASSERT_EQ(test::PngChunkTypes(test::EncodePng(png)),
              (std::vector<std::string>{"IHDR", "tRNS", "PLTE", "IDAT", "IEND"}));
    const Decoded wide = DecodeWide(dir, test::EncodePng(png));
    ASSERT_EQ(wide.result, ConvertOk);
    EXPECT_FALSE(wide.picture.hasAlpha);
    EXPECT_EQ(test::Pixels(wide.picture.image), test::PatternRgb(kWidth, kHeight));
}

}  // namespace
}  // namespace varnel
