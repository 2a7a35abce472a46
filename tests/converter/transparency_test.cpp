// Transparency through varnel-convert's conversions: kept by PNG and TIFF readers and writers,
// laid over the background colour for JPEG and BMP.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>

#include "converter/convert_picture.h"
#include "converter/decode.h"
#include "fixtures.h"
#include "pixels/alpha.h"

namespace varnel {
namespace {

using test::Bytes;

TEST(TransparencyTest, CompositeRoundsToNearest) {
    struct Row {
        unsigned alpha, colour, background, expected;
    };
    // Each expected value is (alpha * colour + (255 - alpha) * background) / 255, rounded. Alpha
    // 170 with 100 over 50 gives 17000 + 4250 = 21250, and 21250 / 255 = 83.33 becomes 83. Alpha 0
    // must give exactly the background and alpha 255 exactly the colour.
    const Row rows[] = {
        {0, 200, 255, 255}, {255, 200, 0, 200}, {128, 255, 0, 128}, {128, 0, 255, 127},
        {1, 0, 255, 254},   {254, 255, 0, 254}, {85, 255, 0, 85},   {170, 100, 50, 83},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Composite(r.alpha, r.colour, r.background), r.expected)
            << r.alpha << " " << r.colour << " " << r.background;
    }
}

// Alpha, red, green, blue: a pattern whose alpha runs from 0 through 255 and whose hidden
// colours are not black.
Bytes PatternArgb(int width, int height) {
    const Bytes rgb = test::PatternRgb(width, height);
    Bytes out;
    for (int i = 0; i < width * height; ++i) {
        const int x = i % width;
        const int y = i / width;
        // The first column is fully transparent and the last fully opaque, whatever the size; a
        // picture one pixel wide is all transparent, as x == 0 is tested first. Between them the
        // value wraps at 256: x = 3, y = 2 gives 214, and x = 5, y = 0 gives 300 % 256 = 44.
        const std::uint8_t alpha = x == 0 ? 0 : x == width - 1 ? 255 : (60 * x + 17 * y) % 256;
        out.insert(out.end(), {alpha, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    }
    return out;
}

// PNG stores alpha last, while the 32-bit pixels compared in these tests have it first. The length
// must be a multiple of 4, since each turn reads a whole pixel.
Bytes ArgbToRgba(const Bytes& argb) {
    Bytes out;
    for (std::size_t i = 0; i < argb.size(); i += 4) {
        out.insert(out.end(), {argb[i + 1], argb[i + 2], argb[i + 3], argb[i]});
    }
    return out;
}

test::PngFixture RgbaPng(int width, int height, const Bytes& argb) {
    test::PngFixture png;
    png.width = width;
    png.height = height;
    // Colour type 6 is RGB with alpha, so the samples must come four to a pixel in the order
    // ArgbToRgba makes.
    png.colourType = 6;
    png.samples = ArgbToRgba(argb);
    return png;
}

struct Wide {
    ConvertResult result;
    Picture picture;
};

// The result travels with the picture so that a test can assert on it before it looks at the
// pixels.
Wide DecodeWide(const std::string& path) {
    Wide out;
    out.result = DecodeWideFile(path, out.picture);
    return out;
}

ConversionSettings To(OutputFormat format, std::uint32_t background = 0xFFFFFF) {
    ConversionSettings s;
    s.format = format;
    s.background = background;
    return s;
}

// PNG files with transparency of every kind and the alpha-red-green-blue pixels they hold.
struct PngAlphaCase {
    const char* name;
    test::PngFixture png;
    Bytes expected;
};

std::vector<PngAlphaCase> PngAlphaCases() {
    std::vector<PngAlphaCase> cases;
    const Bytes argb = PatternArgb(5, 3);
    cases.push_back({"RGBA", RgbaPng(5, 3, argb), argb});
    test::PngFixture greyAlpha;
    greyAlpha.width = 3;
    greyAlpha.colourType = 4;
    // The samples are pairs of grey and alpha. The pair 10, 0 is expected as 0, 10, 10, 10: the
    // grey is repeated for each colour, and a fully transparent pixel keeps its colour.
    greyAlpha.samples = {10, 0, 128, 77, 250, 255};
    cases.push_back(
        {"grey with alpha", greyAlpha, {0, 10, 10, 10, 77, 128, 128, 128, 255, 250, 250, 250}});
    test::PngFixture palette;
    palette.width = 4;
    palette.colourType = 3;
    // These are indices into the palette's RGB triples. Index 1 occurs twice and must get alpha 99
    // and the colour 40, 50, 60 both times.
    palette.samples = {0, 1, 2, 1};
    palette.palette = {1, 2, 3, 40, 50, 60, 200, 210, 220};
    palette.chunks = {{"tRNS", {0, 99}}};  // the third entry has no alpha: opaque
    cases.push_back({"palette with tRNS",
                     palette,
                     {0, 1, 2, 3, 99, 40, 50, 60, 255, 200, 210, 220, 99, 40, 50, 60}});
    test::PngFixture key;
    key.width = 2;
    key.colourType = 2;
    key.samples = {7, 8, 9, 7, 8, 10};
    // For RGB the chunk names one transparent colour as three big-endian 16-bit values, here 7, 8,
    // 9. The second pixel differs from it by one in blue only and must stay opaque, so a near
    // match is not enough.
    key.chunks = {{"tRNS", {0, 7, 0, 8, 0, 9}}};
    cases.push_back({"RGB with a colour key", key, {0, 7, 8, 9, 255, 7, 8, 10}});
    test::PngFixture greyKey;
    greyKey.width = 2;
    greyKey.colourType = 0;
    greyKey.samples = {33, 34};
    // A grey key is a single 16-bit value. Only the pixel equal to 34 turns transparent, and it
    // keeps its grey.
    greyKey.chunks = {{"tRNS", {0, 34}}};
    cases.push_back({"grey with a key", greyKey, {255, 33, 33, 33, 0, 34, 34, 34}});
    return cases;
}

TEST(TransparencyTest, PngReaderKeepsEveryKindOfTransparency) {
    test::TempDir dir;
    for (const PngAlphaCase& c : PngAlphaCases()) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(dir / "in.png", test::EncodePng(c.png));
        const Wide wide = DecodeWide(dir / "in.png");
        ASSERT_EQ(wide.result, ConvertOk);
        EXPECT_TRUE(wide.picture.hasAlpha);
        ASSERT_EQ(wide.picture.image.bitsPerPixel(), 32);
        EXPECT_EQ(test::Pixels(wide.picture.image), c.expected);
        // Written as PNG and TIFF and read back, the transparency is unchanged.
        for (const OutputFormat format : {OutputFormat::Png, OutputFormat::Tiff}) {
            // The target has no extension, so the format comes from the settings alone. The TIFF
            // turn writes over the PNG of the turn before.
            ASSERT_EQ(ConvertPicture(dir / "in.png", dir / "out", To(format)), ConvertOk);
            const Wide back = DecodeWide(dir / "out");
            ASSERT_EQ(back.result, ConvertOk);
            EXPECT_TRUE(back.picture.hasAlpha);
            EXPECT_EQ(test::Pixels(back.picture.image), c.expected);
        }
    }
}

TEST(TransparencyTest, OpaquePngStaysOpaque) {
    test::TempDir dir;
    test::PngFixture png;
    png.width = 3;
    png.height = 2;
    png.samples = test::PatternRgb(3, 2);
    test::WriteBytes(dir / "in.png", test::EncodePng(png));
    ASSERT_EQ(ConvertPicture(dir / "in.png", dir / "out.png", To(OutputFormat::Png)), ConvertOk);
    // Offset 25 is the colour type: 8 bytes of signature, 8 of chunk length and type, 8 of width
    // and height, and 1 of bit depth come before it. The value 2 means no alpha channel was
    // written, which the decoded pixels alone would not show.
    EXPECT_EQ(test::ReadBytes(dir / "out.png")[25], 2) << "colour type RGB";
    const Wide back = DecodeWide(dir / "out.png");
    EXPECT_FALSE(back.picture.hasAlpha);
    EXPECT_EQ(test::Pixels(back.picture.image), test::PatternRgb(3, 2));
}

// The pixels of argb laid over background by the compositing rule.
Bytes Over(const Bytes& argb, std::uint32_t background) {
    Bytes out;
    for (std::size_t i = 0; i < argb.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            // Takes red, green and blue in turn from 0xRRGGBB with shifts of 16, 8 and 0. For
            // 0x00FF00 only c = 1 gives 255.
            const unsigned under = (background >> (16 - 8 * c)) & 0xFF;
            // Adding 127 before the division rounds to nearest: alpha 128 with colour 0 over 255
            // gives (32385 + 127) / 255 = 127. The sum is written out here instead of calling
            // Composite, so the expected pixels do not depend on the code under test. Three bytes
            // come out for each four read.
            out.push_back(static_cast<std::uint8_t>(
                (argb[i] * argb[i + 1 + c] + (255 - argb[i]) * under + 127) / 255));
        }
    }
    return out;
}

TEST(TransparencyTest, BmpGetsThePictureOverTheBackground) {
    test::TempDir dir;
    const Bytes argb = PatternArgb(7, 4);
    test::WriteBytes(dir / "in.png", test::EncodePng(RgbaPng(7, 4, argb)));
    // White is also the default of To, so the green turn is the one that shows the chosen
    // background is used.
    for (const std::uint32_t background : {0xFFFFFFu, 0x00FF00u}) {
        SCOPED_TRACE(background);
        ASSERT_EQ(
            ConvertPicture(dir / "in.png", dir / "out.bmp", To(OutputFormat::Bmp, background)),
            ConvertOk);
        RasterImage back;
        ASSERT_EQ(DecodeImageFile(dir / "out.bmp", back), ConvertOk);
        // BMP stores these pixels without loss, so the comparison is exact.
        EXPECT_EQ(test::Pixels(back), Over(argb, background));
    }
}

// 16 x 16 blocks of one colour each, so that JPEG's subsampling mixes no two of them.
TEST(TransparencyTest, JpegGetsThePictureOverTheBackground) {
    test::TempDir dir;
    const Bytes blocks[] = {
        {0, 0, 0, 0},         // hidden black
        {0, 200, 30, 90},     // hidden colour
        {128, 0, 0, 255},     // half blue
        {255, 250, 120, 10},  // opaque
    };
    Bytes argb;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x)
            argb.insert(argb.end(), blocks[x / 16].begin(), blocks[x / 16].end());
    }
    test::WriteBytes(dir / "in.png", test::EncodePng(RgbaPng(64, 16, argb)));
    for (const std::uint32_t background : {0xFFFFFFu, 0x00FF00u}) {
        SCOPED_TRACE(background);
        ASSERT_EQ(
            ConvertPicture(dir / "in.png", dir / "out.jpg", To(OutputFormat::Jpeg, background)),
            ConvertOk);
        RasterImage back;
        ASSERT_EQ(DecodeImageFile(dir / "out.jpg", back), ConvertOk);
        const Bytes expected = Over(argb, background);
        const Bytes got = test::Pixels(back);
        ASSERT_EQ(got.size(), expected.size());
        for (int block = 0; block < 4; ++block) {
            // Gives the byte offset of the pixel in column 16 * block + 8 of row 8, in rows 64
            // pixels wide. Block 1 is sampled at column 24: 3 * (24 + 512) = 1608. The centre lies
            // furthest from the neighbouring colours.
            const std::size_t at = 3 * (16 * 64 * 0 + 16 * block + 8 + 64 * 8);  // block centre
            for (int c = 0; c < 3; ++c) {
                // JPEG is lossy, so a few steps are allowed. Half blue over green should come out
                // near 0, 127, 128.
                EXPECT_NEAR(got[at + c], expected[at + c], 3)
                    << "block " << block << " channel " << c;
            }
        }
    }
}

// TIFF files written by libtiff with associated (premultiplied) or unassociated alpha, in strips
// (read by rows) and in tiles (read through the RGBA interface).
void WriteRgbaTiff(const std::string& path, const Bytes& argb, int width, int height,
                   std::uint16_t kind, bool tiled) {
    // The function returns void because the ASSERT macros need that. It writes 8-bit RGBA with the
    // samples of a pixel side by side.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // This tag tells a reader whether the fourth sample is premultiplied alpha. It must agree with
    // how the colours are stored below, or the reader would undo a multiplication that never took
    // place.
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    Bytes rgba;
    for (std::size_t i = 0; i < argb.size(); i += 4) {
        const unsigned a = argb[i];
        for (int c = 1; c < 4; ++c) {
            const unsigned v = argb[i + c];
            rgba.push_back(static_cast<std::uint8_t>(
                kind == EXTRASAMPLE_ASSOCALPHA ? (v * a + 127) / 255 : v));
        }
        rgba.push_back(static_cast<std::uint8_t>(a));
    }
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        // A single 16 x 16 tile holds the whole picture, so neither side may exceed 16. Tile rows
        // are 64 bytes: a 9-pixel row fills 36 of them and the rest stay zero.
        Bytes tile(16 * 16 * 4, 0);
        for (int y = 0; y < height; ++y) {
            std::copy_n(rgba.begin() + 4 * width * y, 4 * width, tile.begin() + 64 * y);
        }
        ASSERT_GE(TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0), 0);
    } else {
        for (int y = 0; y < height; ++y) {
            ASSERT_EQ(TIFFWriteScanline(tif, rgba.data() + 4 * width * y, y, 0), 1);
        }
    }
    // Closing writes out the directory, so the file can be read only after this.
    TIFFClose(tif);
}

TEST(TransparencyTest, TiffAlphaComesOutStraight) {
    test::TempDir dir;
    const int width = 9;
    const int height = 5;
    const Bytes argb = PatternArgb(width, height);
    for (const std::uint16_t kind : {EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNASSALPHA}) {
        for (const bool tiled : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (tiled ? " tiled" : " strips"));
            WriteRgbaTiff(dir / "in.tif", argb, width, height, kind, tiled);
            const Wide wide = DecodeWide(dir / "in.tif");
            ASSERT_EQ(wide.result, ConvertOk);
            EXPECT_TRUE(wide.picture.hasAlpha);
            const Bytes got = test::Pixels(wide.picture.image);
            ASSERT_EQ(got.size(), argb.size());
            // Only unassociated alpha read by rows never passes through premultiplied form. The
            // RGBA interface used for tiles hands back premultiplied colours even when the file
            // holds straight ones.
            const bool exact = kind == EXTRASAMPLE_UNASSALPHA && !tiled;
            for (std::size_t i = 0; i < argb.size(); i += 4) {
                ASSERT_EQ(got[i], argb[i]) << "alpha of pixel " << i / 4;
                if (argb[i] == 0) continue;  // no colour survives premultiplying by 0
                // Premultiplied colours lose precision where alpha is small: a step of the
                // stored value is 255 / alpha steps of the straight one.
                const int tolerance = exact ? 0 : (255 + argb[i] - 1) / argb[i];
                // The tolerance is 255 / alpha rounded up: alpha 60 allows (255 + 59) / 60 = 5
                // steps and alpha 255 allows one.
                for (int c = 1; c < 4; ++c) {
                    EXPECT_NEAR(got[i + c], argb[i + c], tolerance) << "pixel " << i / 4;
                }
            }
        }
    }
}

}  // namespace
}  // namespace varnel
