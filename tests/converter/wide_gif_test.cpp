// GIF files made with giflib's encoder, through varnel-convert's wider set of readers: the first
// frame on the logical screen, its colour map, transparency and interlace.
#include <gtest/gtest.h>

#include "converter/decode.h"
#include "fixtures.h"
#include "wide_fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

// Eight colours: index i is (30 i, 255 - 30 i, 11 i).
Bytes Colours(int count = 8, int shift = 0) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        // The shift moves red alone, which is enough to tell two maps apart: index 3 is (90, 165,
        // 33) without a shift and (91, 165, 33) with a shift of 1. At index 7 red is 210 plus the
        // shift, so no value wraps.
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(30 * i + shift),
                    static_cast<std::uint8_t>(255 - 30 * i), static_cast<std::uint8_t>(11 * i)});
    }
    return out;
}

// Index (x + 2 y) mod count, used both to fill the frames and to work out the expected pixels.
// Rows of width 4 start 0 1 2 3, then 2 3 4 5, so a picture read with a wrong row length does not
// match. Values stay below count and so inside a map of that many colours.
Bytes IndexPattern(int width, int height, int count = 8) {
    Bytes out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            out.push_back(static_cast<std::uint8_t>((x + 2 * y) % count));
    }
    return out;
}

test::GifFrame Frame(int width, int height) {
    test::GifFrame frame;
    frame.width = width;
    frame.height = height;
    frame.indexes = IndexPattern(width, height);
    return frame;
}

// The plain case that the tests alter one field at a time: a single frame covering the whole
// screen, drawn through the global map.
test::GifFixture Gif(int width, int height) {
    test::GifFixture gif;
    gif.width = width;
    gif.height = height;
    gif.globalColours = Colours();
    gif.frames = {Frame(width, height)};
    return gif;
}

// Alpha, red, green, blue of the indexes through colours; transparent indexes 0, 0, 0, 0.
Bytes Argb(const Bytes& indexes, const Bytes& colours, int transparent = -1) {
    Bytes out;
    for (std::uint8_t i : indexes) {
        // The default of -1 equals no byte value, so without a transparent index every pixel comes
        // out opaque.
        if (i == transparent) {
            out.insert(out.end(), {0, 0, 0, 0});
        } else {
            out.insert(out.end(), {255, colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]});
        }
    }
    return out;
}

struct Wide {
    ConvertResult result;
    Picture picture;
};

// Every call writes the same in.gif in dir, so one directory serves a whole loop of cases.
Wide DecodeWide(const test::TempDir& dir, const Bytes& file) {
    test::WriteBytes(dir / "in.gif", file);
    Wide out;
    out.result = DecodeWideFile(dir / "in.gif", out.picture);
    return out;
}

// The picture as 32-bit alpha, red, green, blue (palette pictures opaque).
Bytes AsArgb(const RasterImage& image) {
    // 32-bit pixels already hold alpha first and are compared as they are; 8-bit ones are indexes
    // and go through the image's own palette, so both kinds can be held against Argb.
    if (image.bitsPerPixel() == 32) return test::Pixels(image);
    Bytes out;
    for (std::uint8_t i : test::Pixels(image)) {
        const PaletteEntry e = image.palette()[i];
        out.insert(out.end(), {255, e.red, e.green, e.blue});
    }
    return out;
}

TEST(WideGifTest, OpaqueFrameGivesThePaletteImage) {
    test::TempDir dir;
    const Wide wide = DecodeWide(dir, test::EncodeGif(Gif(7, 5)));
    ASSERT_EQ(wide.result, ConvertOk);
    EXPECT_EQ(wide.picture.image.bitsPerPixel(), 8);
    // The palette has 256 entries although the file's map has only 8 colours.
    EXPECT_EQ(wide.picture.image.paletteCount(), 256);
    EXPECT_FALSE(wide.picture.hasAlpha);
    EXPECT_EQ(test::Pixels(wide.picture.image), IndexPattern(7, 5));
    EXPECT_EQ(AsArgb(wide.picture.image), Argb(IndexPattern(7, 5), Colours()));
}

// Each file and the alpha-red-green-blue pixels of its first frame on the screen.
struct GifCase {
    const char* name;
    test::GifFixture gif;
    Bytes expected;
    // Also decides the expected depth: 32 bits with alpha, 8 bits with a palette without.
    bool alpha;
};

std::vector<GifCase> Cases() {
    std::vector<GifCase> cases;
    {
        test::GifFixture gif = Gif(6, 4);
        gif.frames[0].transparent = 3;
        cases.push_back({"transparent index", gif, Argb(IndexPattern(6, 4), Colours(), 3), true});
    }
    {
        // 11 rows reach every pass of the interlace.
        test::GifFixture gif = Gif(3, 11);
        // The encoder fixture reorders the rows for the file (0, 8, then 4, then 2, 6, 10, then
        // the odd ones), so the expected pixels stay in plain top-to-bottom order.
        gif.frames[0].interlace = true;
        cases.push_back({"interlaced", gif, Argb(IndexPattern(3, 11), Colours()), false});
    }
    {
        test::GifFixture gif = Gif(4, 3);
        // The global map stays in the file, so red values one too low would show that it was used
        // instead of the local one.
        gif.frames[0].localColours = Colours(8, 1);
        cases.push_back({"local colour map", gif, Argb(IndexPattern(4, 3), Colours(8, 1)), false});
    }
    {
        test::GifFixture gif = Gif(4, 3);
        gif.globalColours.clear();
        gif.frames[0].localColours = Colours(8, 2);
        cases.push_back({"local map only", gif, Argb(IndexPattern(4, 3), Colours(8, 2)), false});
    }
    {
        test::GifFixture gif = Gif(4, 3);
        test::GifFrame second = Frame(4, 3);
        // Index 5 in all 4 x 3 pixels, so drawing the second frame over the first would change the
        // result.
        second.indexes = Bytes(12, 5);
        gif.frames.push_back(second);
        cases.push_back(
            {"animation: first frame only", gif, Argb(IndexPattern(4, 3), Colours()), false});
    }
    {
        // A 2 x 2 frame at (3, 1) on a 6 x 4 screen: the rest of the screen is transparent.
        test::GifFixture gif = Gif(6, 4);
        // Replaces the whole frame, so the position has to be set after it.
        gif.frames[0] = Frame(2, 2);
        gif.frames[0].left = 3;
        gif.frames[0].top = 1;
        Bytes expected(6 * 4 * 4, 0);
        const Bytes frame = Argb(IndexPattern(2, 2), Colours());
        for (int y = 0; y < 2; ++y) {
            // Copies one frame row of 2 pixels, 8 bytes, to its place on the screen: row 0 goes to
            // byte 4 * (6 * 1 + 3) = 36, row 1 to byte 60.
            std::copy_n(frame.begin() + 8 * y, 8, expected.begin() + 4 * (6 * (y + 1) + 3));
        }
        cases.push_back({"frame smaller than the screen", gif, expected, true});
    }
    return cases;
}

TEST(WideGifTest, FirstFrameDecodesPixelExact) {
    test::TempDir dir;
    for (const GifCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = test::EncodeGif(c.gif);
        // An empty result means giflib refused the layout, which would otherwise look like a
        // decoding failure.
        ASSERT_FALSE(file.empty());
        const Wide wide = DecodeWide(dir, file);
        ASSERT_EQ(wide.result, ConvertOk);
        EXPECT_EQ(wide.picture.image.width(), c.gif.width);
        EXPECT_EQ(wide.picture.image.height(), c.gif.height);
        EXPECT_EQ(wide.picture.hasAlpha, c.alpha);
        EXPECT_EQ(wide.picture.image.bitsPerPixel(), c.alpha ? 32 : 8);
        EXPECT_EQ(AsArgb(wide.picture.image), c.expected);
    }
}

// The global colour map taken out of a file that has no local one, its flag cleared.
Bytes WithoutColourTable(const test::GifFixture& gif) {
    Bytes file = test::EncodeGif(gif);
    // The signature and the screen descriptor take 13 bytes; the top bit of byte 10 announces a
    // global map, which follows directly. With 8 colours, 24 bytes are removed. The flag must go
    // together with the map, or the image data would be read as colours.
    file[10] &= 0x7F;
    file.erase(file.begin() + 13, file.begin() + 13 + static_cast<long>(gif.globalColours.size()));
    return file;
}

// A file without any colour table is drawn in grey levels: index i is grey i.
TEST(WideGifTest, NoColourTableGivesGreyLevels) {
    test::TempDir dir;
    Bytes grey;
    // Three equal bytes per index, the layout Argb expects of a colour map.
    for (int i = 0; i < 256; ++i) grey.insert(grey.end(), 3, static_cast<std::uint8_t>(i));
    test::GifFixture opaque = Gif(4, 3);
    test::GifFixture transparent = Gif(5, 2);
    // In a 5 x 2 pattern index 6 occurs once, in the last pixel, so one transparent pixel stands
    // among nine grey ones.
    transparent.frames[0].transparent = 6;
    const struct {
        const char* name;
        test::GifFixture gif;
        int transparent;
    } cases[] = {{"opaque", opaque, -1}, {"with a transparent index", transparent, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Wide wide = DecodeWide(dir, WithoutColourTable(c.gif));
        ASSERT_EQ(wide.result, ConvertOk);
        EXPECT_EQ(wide.picture.hasAlpha, c.transparent >= 0);
        EXPECT_EQ(AsArgb(wide.picture.image),
                  Argb(IndexPattern(c.gif.width, c.gif.height), grey, c.transparent));
    }
}

TEST(WideGifTest, BrokenFilesAreRefused) {
    test::TempDir dir;
    // Large enough that the last 20 bytes reach back into the image data and not just the file's
    // end marks.
    const Bytes good = test::EncodeGif(Gif(40, 30));
    Bytes cut(good.begin(), good.end() - 20);
    Bytes zeroScreen = good;
    zeroScreen[6] = zeroScreen[7] = 0;  // logical screen width 0
    test::GifFixture noFrame = Gif(4, 3);
    noFrame.frames.clear();
    const std::pair<const char*, Bytes> cases[] = {
        {"cut inside the image data", cut},
        {"screen width 0", zeroScreen},
        {"no frame", test::EncodeGif(noFrame)},
        {"header only", Bytes(good.begin(), good.begin() + 13)},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        // Guards the "no frame" case above all: an empty file would be refused for another reason
        // than the one tested.
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(DecodeWide(dir, file).result, ConvertUnreadable);
        EXPECT_EQ(dir.BackingFiles(), 0);
    }
}

}  // namespace
}  // namespace varnel
