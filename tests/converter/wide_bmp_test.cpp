// BMP files of every depth and compression through varnel-convert's wider set of readers, each
// made by the test with the pixels it must decode to.
#include <gtest/gtest.h>

#include <array>

#include "converter/decode.h"
#include "fixtures.h"
#include "tag_fixtures.h"
#include "wide_fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

constexpr int kWidth = 5;  // odd, so that rows are padded at every depth
// With three rows, the top and bottom rows of the index pattern differ from 2 bits up, so a
// picture decoded upside down fails the comparison.
constexpr int kHeight = 3;

// The index pattern of the paletted cases, below 2^bits.
std::vector<std::uint32_t> Indexes(int bits) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < kHeight; ++y) {
        // The largest sum is 4 + 3 * 2 = 10, so the remainder changes values only at 1 and 2 bits;
        // at 2 bits the middle row is 3 0 1 2 3. At 4 and 8 bits the numbers 0 to 10 stand as they
        // are.
        for (int x = 0; x < kWidth; ++x) out.push_back((x + 3 * y) % (1u << bits));
    }
    return out;
}

// Red, green, blue of the pattern's palette colours.
Bytes PaletteRgb(const std::vector<std::uint32_t>& indexes) {
    Bytes out;
    for (std::uint32_t i : indexes) {
        const PaletteEntry e = test::BmpPaletteEntry(static_cast<int>(i));
        out.insert(out.end(), {e.red, e.green, e.blue});
    }
    return out;
}

// Whole-palette fixture for 1 to 8 bits. topDown goes both into the header and into the row
// packing, and the two must agree; the expected pixels are the same either way, since Indexes
// lists the top row first.
test::BmpAnyFixture Paletted(int bits, bool topDown = false, int headerSize = 40) {
    test::BmpAnyFixture f;
    f.width = kWidth;
    f.height = kHeight;
    f.bitCount = bits;
    f.topDown = topDown;
    f.headerSize = headerSize;
    // A 12-byte header is the old OS/2 form, whose palette entries take three bytes instead of
    // four, so the palette has to be built to match the header size.
    f.palette = test::BmpPalette(1 << bits, headerSize == 12);
    f.data = test::PackBmpRows(Indexes(bits), kWidth, kHeight, bits, topDown);
    return f;
}

// A fixture of 16- or 32-bit values: each pixel packs the channel values of Channel(x, y).
struct Channels {
    std::uint32_t r, g, b, a;
};
// Red, green and blue are kept within 0..max by the remainder. Alpha is a ramp from 0 at the left
// edge to max at the right: for max 15 it gives 0, 3, 7, 11, 15. The division needs kWidth above
// 1.
Channels ChannelsAt(int x, int y, std::uint32_t max) {
    return {(7u * x + y) % (max + 1), (3u * y + x + 1) % (max + 1), (x * y + 2) % (max + 1),
            (max * x) / (kWidth - 1)};
}

// shifts holds the bit positions of red, green, blue and alpha in that order, while masks is what
// the header declares. Nothing here derives one from the other, so a caller must pass a pair that
// agrees. An empty masks is for layouts the format itself fixes, such as uncompressed 5-5-5.
test::BmpAnyFixture Packed(int bits, int compression, std::vector<std::uint32_t> masks,
                           const int shifts[4], std::uint32_t max, int headerSize = 40) {
    std::vector<std::uint32_t> values;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Channels c = ChannelsAt(x, y, max);
            // Alpha is packed even when the case expects it to be ignored. For 4-4-4-4 at x = 1, y
            // = 0 the channels are 7, 2, 2 and alpha 3, which gives 0x3722.
            values.push_back(c.r << shifts[0] | c.g << shifts[1] | c.b << shifts[2] |
                             c.a << shifts[3]);
        }
    }
    test::BmpAnyFixture f;
    f.width = kWidth;
    f.height = kHeight;
    f.bitCount = bits;
    f.compression = compression;
    f.headerSize = headerSize;
    f.masks = std::move(masks);
    f.data = test::PackBmpRows(values, kWidth, kHeight, bits);
    return f;
}

// The pixels a Packed fixture decodes to: channels scaled from 0..max to 0..255, rounded.
Bytes PackedPixels(std::uint32_t max, bool alpha) {
    const auto scale = [max](std::uint32_t v) {
        // Adding max / 2 before dividing rounds to the nearest value: 3 of 31 gives (765 + 15) /
        // 31 = 25, where plain division would give 24.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    };
    Bytes out;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Channels c = ChannelsAt(x, y, max);
            // Alpha comes first because 32-bit images are compared in alpha, red, green, blue
            // order. Without alpha the fixture's fourth channel is left out of the expectation,
            // whatever bits it put into the file.
            if (alpha) out.push_back(scale(c.a));
            out.insert(out.end(), {scale(c.r), scale(c.g), scale(c.b)});
        }
    }
    return out;
}

struct BmpCase {
    const char* name;
    Bytes file;
    int bits;        // of the decoded image
    bool alpha;      // hasAlpha
    Bytes expected;  // 24-bit red, green, blue (palette images expanded), or 32-bit as decoded
};

// Builds each file together with the pixels it must give. Palette depths below 8 are expected to
// come out as 8-bit images, and 16-bit files as 24-bit ones, or 32-bit when an alpha mask counts.
std::vector<BmpCase> Cases() {
    const int s555[] = {10, 5, 0, 15};
    const int s565[] = {11, 5, 0, 16};
    const int s4444[] = {8, 4, 0, 12};
    const int s888[] = {16, 8, 0, 24};
    // Red sits in the lowest byte here, the reverse of s888, so a reader that assumed the usual
    // order instead of following the masks would swap red and blue.
    const int sBgrx[] = {0, 8, 16, 24};
    std::vector<BmpCase> cases = {
        {"1-bit", test::EncodeBmpAny(Paletted(1)), 8, false, PaletteRgb(Indexes(1))},
        {"2-bit", test::EncodeBmpAny(Paletted(2)), 8, false, PaletteRgb(Indexes(2))},
        {"4-bit", test::EncodeBmpAny(Paletted(4)), 8, false, PaletteRgb(Indexes(4))},
        {"8-bit", test::EncodeBmpAny(Paletted(8)), 8, false, PaletteRgb(Indexes(8))},
        {"8-bit top-down", test::EncodeBmpAny(Paletted(8, true)), 8, false, PaletteRgb(Indexes(8))},
        {"8-bit OS/2", test::EncodeBmpAny(Paletted(8, false, 12)), 8, false,
         PaletteRgb(Indexes(8))},
        {"4-bit OS/2 2.x", test::EncodeBmpAny(Paletted(4, false, 64)), 8, false,
         PaletteRgb(Indexes(4))},
        {"16-bit 5-5-5", test::EncodeBmpAny(Packed(16, 0, {}, s555, 31)), 24, false,
         PackedPixels(31, false)},
        {"16-bit 5-6-5 fields",
         test::EncodeBmpAny(Packed(16, 3, {0xF800, 0x07E0, 0x001F}, s565, 31)), 24, false, Bytes()},
        {"16-bit 4-4-4-4 alpha fields",
         test::EncodeBmpAny(Packed(16, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}, s4444, 15)), 32, true,
         PackedPixels(15, true)},
        {"32-bit fields, red lowest",
         test::EncodeBmpAny(Packed(32, 3, {0xFF, 0xFF00, 0xFF0000}, sBgrx, 255)), 24, false,
         PackedPixels(255, false)},
        {"32-bit v5 fields with alpha",
         test::EncodeBmpAny(Packed(32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, s888, 255, 124)),
         32, true, PackedPixels(255, true)},
        // Uncompressed 32-bit: the fourth byte (here the pattern's alpha) is not transparency,
        // though the v5 header names an alpha mask.
        {"32-bit uncompressed, fourth byte ignored",
         test::EncodeBmpAny(Packed(32, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, s888, 255, 124)),
         24, false, PackedPixels(255, false)},
    };
    // 5-6-5: green has six bits; its values are those of a 0..63 channel.
    {
        // PackedPixels scales all channels by one max, so it can't serve this layout and the list
        // above leaves the expectation empty. Green stays below 32 in the file but is divided by
        // 63: at x = 4, y = 2 it is 11, which gives 45 rather than the 90 of a five-bit channel.
        Bytes expected;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Channels c = ChannelsAt(x, y, 31);
                expected.insert(expected.end(), {static_cast<std::uint8_t>((c.r * 255 + 15) / 31),
                                                 static_cast<std::uint8_t>((c.g * 255 + 31) / 63),
                                                 static_cast<std::uint8_t>((c.b * 255 + 15) / 31)});
            }
        }
        for (BmpCase& c : cases) {
            // The case is found by its name, so this text must stay the same as in the list;
            // otherwise the expectation stays empty and the comparison fails.
            if (std::string(c.name) == "16-bit 5-6-5 fields") c.expected = expected;
        }
    }
    test::BmpAnyFixture rgb24;
    rgb24.width = kWidth;
    rgb24.height = kHeight;
    rgb24.bitCount = 24;
    std::vector<std::uint32_t> bgr;
    const Bytes pattern = test::PatternRgb(kWidth, kHeight);
    for (std::size_t i = 0; i < pattern.size(); i += 3) {
        // Blue goes into the lowest byte, so that writing the value low byte first below yields
        // the blue, green, red order of a BMP file.
        bgr.push_back(pattern[i + 2] | pattern[i + 1] << 8 | pattern[i] << 16);
    }
    Bytes rows;
    for (int i = 0; i < kHeight; ++i) {  // 24-bit rows packed by hand: 15 bytes and 1 of padding
        // Rows are stored bottom first: y runs 2, 1, 0 while pattern has its top row first.
        const int y = kHeight - 1 - i;
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t v = bgr[static_cast<std::size_t>(y) * kWidth + x];
            rows.insert(rows.end(),
                        {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16)});
        }
        // A single byte fits this width alone: 5 * 3 = 15 is rounded up to 16, a multiple of four.
        // Another kWidth would need its own count of padding bytes.
        rows.push_back(0);
    }
    rgb24.data = rows;
    cases.push_back({"24-bit", test::EncodeBmpAny(rgb24), 24, false, pattern});
    // The same pixel bytes again, now with masks that spell out the layout 24-bit files have
    // anyway, so the expected pixels don't change.
    rgb24.compression = 3;
    rgb24.masks = {0xFF0000, 0xFF00, 0xFF};
    cases.push_back({"24-bit marked as fields", test::EncodeBmpAny(rgb24), 24, false, pattern});
    return cases;
}

struct Wide {
    ConvertResult result;
    Picture picture;
};

// Each call overwrites in.bmp in dir but starts with a new Picture, so nothing carries over from
// the case before.
Wide DecodeWide(const test::TempDir& dir, const Bytes& file) {
    test::WriteBytes(dir / "in.bmp", file);
    Wide out;
    out.result = DecodeWideFile(dir / "in.bmp", out.picture);
    return out;
}

// Palette images are expanded to 24 bits, so the comparison is of colours and not of indexes; a
// wrong palette therefore shows up as well as a wrong index.
Bytes AsDecoded(const RasterImage& image) {
    if (image.bitsPerPixel() != 8) return test::Pixels(image);
    RasterImage rgb;
    // EXPECT and not ASSERT, because gtest's fatal assertions can't be used in a function that
    // returns a value.
    EXPECT_TRUE(ConvertDepth(image, rgb, 24));
    return test::Pixels(rgb);
}

TEST(WideBmpTest, EveryDepthDecodesPixelExact) {
    test::TempDir dir;
    for (const BmpCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Wide wide = DecodeWide(dir, c.file);
        ASSERT_EQ(wide.result, ConvertOk);
        EXPECT_EQ(wide.picture.image.width(), kWidth);
        EXPECT_EQ(wide.picture.image.height(), kHeight);
        EXPECT_EQ(wide.picture.image.bitsPerPixel(), c.bits);
        EXPECT_EQ(wide.picture.hasAlpha, c.alpha);
        EXPECT_EQ(AsDecoded(wide.picture.image), c.expected);
        // An intact file must leave no damage note; a result of ConvertOk alone doesn't show that,
        // as the run-length tests below rely on.
        EXPECT_EQ(wide.picture.damage, "");
    }
}

// A palette shorter than the depth's: the indexes past it are black.
TEST(WideBmpTest, IndexesPastAShortPaletteAreBlack) {
    test::TempDir dir;
    test::BmpAnyFixture f = Paletted(4);
    // The header announces three colours while the pixels, still those of Paletted(4), use indexes
    // 0 to 10.
    f.coloursUsed = 3;
    f.palette = test::BmpPalette(3);
    const Wide wide = DecodeWide(dir, test::EncodeBmpAny(f));
    ASSERT_EQ(wide.result, ConvertOk);
    // The decoded palette is filled up to the full 16 entries of the depth, so that each 4-bit
    // index has an entry to point at.
    ASSERT_EQ(wide.picture.image.paletteCount(), 16);
    const std::vector<std::uint32_t> indexes = Indexes(4);
    // Pixels gives one byte per pixel for an 8-bit image, so this checks that indexes past the
    // third are kept as stored and not clamped or replaced.
    EXPECT_EQ(test::Pixels(wide.picture.image), Bytes(indexes.begin(), indexes.end()));
    for (int i = 0; i < 16; ++i) {
        const PaletteEntry e = wide.picture.image.palette()[i];
        const PaletteEntry want = i < 3 ? test::BmpPaletteEntry(i) : PaletteEntry{};
        EXPECT_EQ((std::array<int, 3>{e.red, e.green, e.blue}),
                  (std::array<int, 3>{want.red, want.green, want.blue}))
            << i;
    }
}

// Run-length files written by hand, with the indexes each gives (pixels no run reaches stay 0).
struct RleCase {
    const char* name;
    int bits;
    int width;
    int height;
    Bytes data;
    Bytes indexes;  // top row first
    bool damaged;
};

// In the data a count and a value make a run. After a 0 comes a code: 0 ends the line, 1 ends the
// bitmap, 2 moves right and up by the next two bytes, and 3 or more starts that many literal
// pixels, padded to an even number of bytes. In the delta case 9 9 leaves the position at x = 2 of
// the bottom row; the move by 1, 1 leads to x = 3 of the middle row, where the 8 lands.
std::vector<RleCase> RleCases() {
    // A missing end-of-bitmap code is not damage in itself: the case cut at the right edge has
    // none, yet its rows are complete. Damage is expected where the data stops inside a code or
    // run, as with the lone 2 that has no value after it.
    return {
        // Stored bottom row first: 7 7 then 1 2 3 (absolute, padded), end of line; 4 5 6, end of
        // line; end of bitmap before the top row.
        {"RLE8 runs, absolute, end of line and bitmap",
         8,
         5,
         3,
         {2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 3, 4, 5, 6, 0, 0, 0, 0, 1},
         {0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 7, 7, 1, 2, 3},
         false},
        {"RLE8 delta skips pixels",
         8,
         5,
         3,
         {2, 9, 0, 2, 1, 1, 1, 8, 0, 0, 5, 5, 0, 1},
         {5, 5, 5, 5, 5, 0, 0, 0, 8, 0, 9, 9, 0, 0, 0},
         false},
        {"RLE8 runs past the right edge are cut",
         8,
         3,
         2,
         {5, 1, 0, 0, 0, 4, 2, 3, 4, 5},
         {2, 3, 4, 1, 1, 1},
         false},
        {"RLE4 runs alternate nibbles",
         4,
         5,
         2,
         {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1},
         {3, 4, 5, 6, 7, 1, 2, 1, 2, 1},
         false},
        {"RLE8 data ending early keeps what was read",
         8,
         4,
         2,
         {4, 6, 0, 0, 2},
         {0, 0, 0, 0, 6, 6, 6, 6},
         true},
        {"RLE8 absolute run cut off by the end", 8, 4, 1, {0, 4, 1, 2}, {1, 2, 0, 0}, true},
    };
}

TEST(WideBmpTest, RunLengthFilesDecodeAsWritten) {
    test::TempDir dir;
    for (const RleCase& c : RleCases()) {
        SCOPED_TRACE(c.name);
        test::BmpAnyFixture f;
        f.width = c.width;
        f.height = c.height;
        f.bitCount = c.bits;
        // Compression 1 is RLE8 and 2 is RLE4; each is valid only with its own depth, as the
        // refusals in BrokenFilesAreRefused show.
        f.compression = c.bits == 8 ? 1 : 2;
        f.palette = test::BmpPalette(1 << c.bits);
        f.data = c.data;
        const Wide wide = DecodeWide(dir, test::EncodeBmpAny(f));
        // Damaged run-length data still decodes with ConvertOk. The loss is reported through
        // picture.damage, so both have to be checked.
        ASSERT_EQ(wide.result, ConvertOk);
        EXPECT_EQ(wide.picture.image.bitsPerPixel(), 8);
        EXPECT_EQ(test::Pixels(wide.picture.image), c.indexes);
        EXPECT_EQ(wide.picture.damage.empty(), !c.damaged) << wide.picture.damage;
    }
}

// OS/2 RLE24 files written by hand, with the red, green, blue pixels each gives (pixels no run
// reaches stay black).
TEST(WideBmpTest, Rle24FilesDecodeAsWritten) {
    test::TempDir dir;
    // The codes are those of RLE8, but a run's value and each literal pixel take three bytes, blue
    // first: 1, 30, 20, 10 is one pixel of red 10, green 20, blue 30. A pixel whose three bytes
    // are not all there is not drawn, so the last case keeps 1 2 3 and leaves the rest black.
    const struct {
        const char* name;
        int width;
        int height;
        Bytes data;
        Bytes rgb;  // top row first
        bool damaged;
    } cases[] = {
        // Stored bottom row first: one pixel, an absolute run of three (nine bytes, padded to
        // ten), end of line; a run of four; end of bitmap.
        {"runs, absolute run, end of line and bitmap",
         4,
         2,
         {1, 30, 20, 10, 0, 3, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0, 4, 6, 5, 4, 0, 1},
         {4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6, 10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         false},
        {"delta skips pixels",
         3,
         2,
         {1, 3, 2, 1, 0, 2, 1, 1, 1, 6, 5, 4, 0, 1},
         {0, 0, 0, 0, 0, 0, 4, 5, 6, 1, 2, 3, 0, 0, 0, 0, 0, 0},
         false},
        {"data ending inside a run's colour", 2, 1, {2, 3, 2}, {0, 0, 0, 0, 0, 0}, true},
        {"absolute run cut off by the end",
         3,
         1,
         {0, 3, 3, 2, 1, 6, 5},
         {1, 2, 3, 0, 0, 0, 0, 0, 0},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::BmpAnyFixture f;
        f.width = c.width;
        f.height = c.height;
        // Compression 4 means RLE24 only under the 64-byte OS/2 2.x header; under the Windows
        // headers the same number marks an embedded JPEG, so this size decides how the data is
        // read.
        f.headerSize = 64;
        f.bitCount = 24;
        f.compression = 4;
        f.data = c.data;
        const Wide wide = DecodeWide(dir, test::EncodeBmpAny(f));
        ASSERT_EQ(wide.result, ConvertOk);
        EXPECT_EQ(wide.picture.image.bitsPerPixel(), 24);
        EXPECT_EQ(test::Pixels(wide.picture.image), c.rgb);
        EXPECT_EQ(wide.picture.damage.empty(), !c.damaged) << wide.picture.damage;
    }
}

// A BMP whose pixel data is a whole PNG or JPEG file gives that file's picture, whatever the
// header says of depth; a PNG's transparency is kept.
TEST(WideBmpTest, EmbeddedPngAndJpegGiveTheirPictures) {
    test::TempDir dir;
    test::PngFixture png;
    png.width = 6;
    png.height = 4;
    // PNG colour type 6 is red, green, blue and alpha. Over the 24 pixels red rises to 207 and
    // alpha falls from 255 to 25, so neither wraps and each pixel is distinct.
    png.colourType = 6;
    for (int i = 0; i < 6 * 4; ++i) {
        png.samples.insert(png.samples.end(), {static_cast<std::uint8_t>(9 * i), 200, 7,
                                               static_cast<std::uint8_t>(255 - 10 * i)});
    }
    test::JpegFixture jpeg;
    jpeg.width = 16;
    jpeg.height = 8;
    jpeg.samples = test::PatternRgb(16, 8);
    const Bytes jpegFile = test::EncodeJpeg(jpeg);
    test::WriteBytes(dir / "alone.jpg", jpegFile);
    Picture alone;
    // JPEG is lossy, so the source samples can't be the expectation. The same file decoded on its
    // own gives the pixels that the embedded copy must match.
    ASSERT_EQ(DecodeWideFile(dir / "alone.jpg", alone), ConvertOk);
    Bytes argb;
    // Reorders the PNG's red, green, blue, alpha samples into the alpha-first order of the decoded
    // picture.
    for (std::size_t i = 0; i < png.samples.size(); i += 4) {
        argb.insert(argb.end(),
                    {png.samples[i + 3], png.samples[i], png.samples[i + 1], png.samples[i + 2]});
    }
    const struct {
        const char* name;
        int compression;
        int headerSize;
        int bitCount;
        Bytes data;
        int width;
        int height;
        Bytes pixels;
        bool alpha;
    } cases[] = {
        {"PNG, 124-byte header", 5, 124, 0, test::EncodePng(png), 6, 4, argb, true},
        {"PNG, 40-byte header, 24 bits", 5, 40, 24, test::EncodePng(png), 6, 4, argb, true},
        {"JPEG, 108-byte header", 4, 108, 0, jpegFile, 16, 8, test::Pixels(alone.image), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::BmpAnyFixture f;
        f.width = 1;  // the embedded file's own size counts
        f.height = 1;
        f.headerSize = c.headerSize;
        // A depth of 0 is accepted for embedded files, where the PNG or JPEG states its own; the
        // 24-bit case shows that a stated depth doesn't cost the PNG its alpha.
        f.bitCount = c.bitCount;
        f.compression = c.compression;
        f.data = c.data;
        const Wide wide = DecodeWide(dir, test::EncodeBmpAny(f));
        ASSERT_EQ(wide.result, ConvertOk);
        EXPECT_EQ(wide.picture.image.width(), c.width);
        EXPECT_EQ(wide.picture.image.height(), c.height);
        EXPECT_EQ(wide.picture.hasAlpha, c.alpha);
        EXPECT_EQ(test::Pixels(wide.picture.image), c.pixels);
    }
}

// Files whose headers do not fit what follows them, each refused before pixels are taken.
TEST(WideBmpTest, BrokenFilesAreRefused) {
    test::TempDir dir;
    // Each case starts from a valid 8-bit file and changes just the fields named, so the refusal
    // can be put down to that change. The change is applied before encoding; damage to the
    // finished bytes is done separately below.
    const auto with = [](auto change) {
        test::BmpAnyFixture f = Paletted(8);
        change(f);
        return test::EncodeBmpAny(f);
    };
    Bytes truncated = test::EncodeBmpAny(Paletted(8));
    // One missing byte is enough for a refusal with uncompressed rows, unlike run-length data,
    // which keeps what was read and reports damage.
    truncated.resize(truncated.size() - 1);
    Bytes offsetPastEnd = test::EncodeBmpAny(Paletted(8));
    // Bytes 10 to 13 of a BMP hold the offset of the pixel data, low byte first. Setting the lower
    // two to 0xFF makes it at least 65535, far beyond the end of this small file.
    offsetPastEnd[10] = 0xFF;
    offsetPastEnd[11] = 0xFF;
    // The run-length case of 100000 x 100000 has only an end-of-bitmap code as data, so its length
    // can't contradict the size; the 10^10 pixels claimed have to be refused by themselves. The
    // last case also clears the palette, so that its bytes can't be taken for the missing masks.
    const std::pair<const char*, Bytes> cases[] = {
        {"last row cut short", truncated},
        {"data offset past the end", offsetPastEnd},
        {"unknown header size", with([](auto& f) { f.headerSize = 44; })},
        {"embedded JPEG that is no JPEG", with([](auto& f) { f.compression = 4; })},
        {"embedded PNG that is no PNG", with([](auto& f) { f.compression = 5; })},
        {"RLE24 outside OS/2 2.x", with([](auto& f) { f.bitCount = 24, f.compression = 4; })},
        {"RLE24 at 8 bits", with([](auto& f) { f.headerSize = 64, f.compression = 4; })},
        {"3 bits per pixel", with([](auto& f) { f.bitCount = 3; })},
        {"width 0", with([](auto& f) { f.width = 0; })},
        {"height 0", with([](auto& f) { f.height = 0; })},
        {"RLE8 at 24 bits", with([](auto& f) { f.bitCount = 24, f.compression = 1; })},
        {"RLE4 at 8 bits", with([](auto& f) { f.compression = 2; })},
        {"100000 x 100000 in run lengths", with([](auto& f) {
             f.width = f.height = 100000, f.compression = 1, f.data = {0, 1};
         })},
        {"bit fields missing",
         with([](auto& f) { f.bitCount = 16, f.compression = 3, f.palette.clear(); })},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DecodeWide(dir, file).result, ConvertUnreadable);
        // Checked after each file and not once at the end, so that the trace names the case that
        // left something behind.
        EXPECT_EQ(dir.BackingFiles(), 0);
    }
}

}  // namespace
}  // namespace varnel
