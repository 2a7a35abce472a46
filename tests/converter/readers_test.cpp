/*
 * Builds small image files byte by byte, decodes them and compares the outcome with expected
 * pixels, palettes and result codes. The builders return a valid layout or file, and a case then
 * bends one or a few fields, so that a refusal can be traced to that change. The table from
 * Cases() drives two tests: one sends each entry through DecodeImageFile, the other picks out the
 * PCX entries and checks that decoding from memory agrees with decoding from a file. The remaining
 * tests go below that level, to interlacing, gamma, signature recognition, PCX run lengths and the
 * Photo CD colour formula.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "codecs/readers/pcx_reader.h"
#include "codecs/readers/photocd_reader.h"
#include "codecs/readers/png_reader.h"
#include "converter/decode.h"
#include "fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

struct Decoded {
    ConvertResult result;
    RasterImage image;
};

// The default name has no extension, so recognition has only the content to go by. A second call
// with the same name in the same folder replaces the file; a test that wants both files side by
// side passes two names.
Decoded DecodeBytes(const test::TempDir& dir, const Bytes& bytes, const std::string& name = "f") {
    test::WriteBytes(dir / name, bytes);
    Decoded d;
    d.result = DecodeImageFile(dir / name, d.image);
    return d;
}

Bytes Repeat(const Bytes& pattern, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

// Bmp(3, 2) is filled from the same pattern, so these 18 bytes serve both as PNG or PCX input and
// as the pixels expected back from a BMP.
Bytes Rgb3x2() {
    return test::PatternRgb(3, 2);
}

// Samples are given one per byte whatever the bit depth: the 2-bit palette case passes five values
// for five pixels. Colour types are PNG's own: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6
// RGBA.
test::PngFixture Png(int width, int height, int colourType, int bitDepth, Bytes samples) {
    test::PngFixture layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = colourType;
    layout.bitDepth = bitDepth;
    layout.samples = std::move(samples);
    return layout;
}

test::BmpFixture Bmp(int width, int height) {
    test::BmpFixture layout;
    layout.width = width;
    layout.height = height;
    layout.rgb = test::PatternRgb(width, height);
    return layout;
}

// Files made to show one rule each, and what decoding them must give.
struct ReaderCase {
    const char* name;
    Bytes file;
    ConvertResult result;
    // Refused cases leave this and the fields below at their defaults; the test stops at the empty
    // image before it would read them.
    int bits = 0;
    int paletteCount = 0;
    Bytes pixels = {};  // expected pixel bytes; empty: not compared
};

// Names matter here: the memory test selects its entries by the prefix "pcx", so a new PCX case
// needs that prefix to be compared there too.
std::vector<ReaderCase> Cases() {
    std::vector<ReaderCase> cases;
    const auto add = [&](ReaderCase c) { cases.push_back(std::move(c)); };

    // PNG
    add({"png rgb", test::EncodePng(Png(3, 2, 2, 8, Rgb3x2())), ConvertOk, 24, 0, Rgb3x2()});
    // The RGBA pixel 1, 2, 3, 4 comes out as 4, 1, 2, 3. ConvertDepth's 32-bit sources have the
    // same layout, with alpha in the first byte.
    add({"png rgba gives alpha first",
         test::EncodePng(Png(2, 1, 6, 8, {1, 2, 3, 4, 5, 6, 7, 8})),
         ConvertOk,
         32,
         0,
         {4, 1, 2, 3, 8, 5, 6, 7}});
    {
        // Twelve palette bytes make four entries, and the indexes must come out as they went in,
        // not scaled to 0..255 as low-depth grey samples are.
        auto layout = Png(5, 1, 3, 2, {0, 1, 2, 3, 1});
        layout.palette = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
        layout.chunks = {{"tRNS", {0, 128}}};  // ignored: no alpha comes out
        add({"png 2-bit palette one index per byte",
             test::EncodePng(layout),
             ConvertOk,
             8,
             4,
             {0, 1, 2, 3, 1}});
    }
    add({"png 1-bit grey to full levels",
         test::EncodePng(Png(4, 1, 0, 1, {0, 1, 1, 0})),
         ConvertOk,
         8,
         0,
         {0, 255, 255, 0}});
    add({"png 4-bit grey to full levels",
         test::EncodePng(Png(2, 1, 0, 4, {0, 15})),
         ConvertOk,
         8,
         0,
         {0, 255}});
    // The samples are grey and alpha pairs. The first pixel has alpha 0 and still gives 10, which
    // shows that alpha is dropped without blending.
    add({"png grey with alpha keeps grey, drops alpha",
         test::EncodePng(Png(3, 1, 4, 8, {10, 0, 100, 128, 250, 255})),
         ConvertOk,
         8,
         0,
         {10, 100, 250}});
    add({"png 16-bit refused", test::EncodePng(Png(1, 1, 2, 16, {1, 2, 3})), ConvertUnreadable});
    {
        Bytes png = test::EncodePng(Png(3, 2, 2, 8, Rgb3x2()));
        // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the checksum and the
        // last 4 data bytes of the chunk before it.
        png.resize(png.size() - 20);
        add({"png cut inside its data refused", png, ConvertUnreadable});
    }

    // BMP
    add({"bmp bottom-up", test::EncodeBmp(Bmp(3, 2)), ConvertOk, 24, 0, Rgb3x2()});
    {
        auto layout = Bmp(3, 2);
        layout.topDown = true;
        add({"bmp top-down", test::EncodeBmp(layout), ConvertOk, 24, 0, Rgb3x2()});
        // Starting again from a fresh layout undoes the previous change; without it the changes
        // would pile up and a case would no longer show one rule.
        layout = Bmp(3, 2);
        layout.headerSize = 12;
        add({"bmp os/2 header", test::EncodeBmp(layout), ConvertOk, 24, 0, Rgb3x2()});
        layout = Bmp(3, 2);
        layout.signature[1] = 'A';
        add({"bmp BA signature", test::EncodeBmp(layout), ConvertOk, 24, 0, Rgb3x2()});
        layout = Bmp(3, 2);
        layout.compression = 3;
        add({"bmp bitfields at 24 bits", test::EncodeBmp(layout), ConvertOk, 24, 0, Rgb3x2()});
        layout = Bmp(3, 2);
        layout.headerSize = 108;
        add({"bmp v4 header", test::EncodeBmp(layout), ConvertOk, 24, 0, Rgb3x2()});
        layout = Bmp(3, 2);
        layout.bitCount = 32;
        add({"bmp 32-bit refused", test::EncodeBmp(layout), ConvertUnreadable});
        layout = Bmp(3, 2);
        layout.compression = 1;
        add({"bmp run-length refused", test::EncodeBmp(layout), ConvertUnreadable});
        layout = Bmp(3, 2);
        layout.compression = 4;
        add({"bmp compression 4 refused", test::EncodeBmp(layout), ConvertUnreadable});
    }
    {
        Bytes bmp = test::EncodeBmp(Bmp(3, 2));
        // A row of 3 pixels is 9 bytes padded to 12, so the byte removed is only padding. The file
        // is refused even though every pixel is present.
        bmp.pop_back();
        add({"bmp short of its last row", bmp, ConvertUnreadable});
        bmp = test::EncodeBmp(Bmp(3, 2));
        // The offset is normally 14 + 40 = 54. Changing its low byte makes it 240, while the file
        // has 54 + 2 x 12 = 78 bytes.
        bmp[10] = 0xF0;  // data offset beyond the file
        add({"bmp data offset beyond the file", bmp, ConvertUnreadable});
        bmp = test::EncodeBmp(Bmp(3, 2));
        bmp[10] = 20;  // information block of 6 bytes
        add({"bmp information block too short", bmp, ConvertUnreadable});
        bmp = test::EncodeBmp(Bmp(1, 1));
        // Width and height are little-endian at 18 and 22, and 0xFDE8 is 65000. The product,
        // 4225000000, is far above the limit of 268435456 pixels.
        for (int at : {18, 22}) {  // 65000 x 65000 claimed by a 58-byte file
            bmp[at] = 0xE8;
            bmp[at + 1] = 0xFD;
        }
        add({"bmp claiming 65000 x 65000", bmp, ConvertUnreadable});
    }

    // PCX
    {
        Bytes palette(768);
        // Entry n becomes the grey (n, n, n), so a palette read from the wrong place or in the
        // wrong order of entries shows up.
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i / 3);
        // 200 and 255 lie in the range PCX uses for run counts, so they have to be stored as runs
        // of one; the three fives span the end of the first line.
        const Bytes indexes = {0, 5, 5, 5, 200, 255};
        std::vector<PaletteEntry> entries;
        add({"pcx 8 bits", test::EncodePcx(3, 2, 8, indexes, palette), ConvertOk, 8, 256, indexes});
        add({"pcx 24 bits", test::EncodePcx(3, 2, 24, Rgb3x2()), ConvertOk, 24, 0, Rgb3x2()});
        Bytes cut = test::EncodePcx(3, 2, 24, Rgb3x2());
        cut.resize(cut.size() - 3);
        add({"pcx data running out refused", cut, ConvertUnreadable});
        Bytes narrow = test::EncodePcx(1, 2, 24, {1, 2, 3, 4, 5, 6});
        add({"pcx one pixel wide not recognised", narrow, ConvertUnreadable});
        Bytes shortLine = test::EncodePcx(3, 2, 24, Rgb3x2());
        shortLine[66] = 2;  // bytes per line below the width
        add({"pcx line shorter than its width refused", shortLine, ConvertUnreadable});
        Bytes tiny = test::EncodePcx(3, 2, 8, indexes, palette);
        // A 128-byte header and 768 palette bytes cannot both fit in 300.
        tiny.resize(300);
        add({"pcx shorter than header and palette refused", tiny, ConvertUnreadable});
        // Layouts other than 1 plane x 8 bits and 3 planes x 8 bits, whose lines this file's
        // data fills: refused rather than decoded into a wrong picture.
        const Bytes wide = test::EncodePcx(16, 2, 8, Repeat({7}, 32), palette);
        // In each row planes times bytes per line is 16, the length of a line in the 16-pixel
        // source. The data therefore fits the claimed layout, and only the plane and bit counts
        // are left to refuse it.
        for (const auto& [planes, bits, bytesPerLine, xMax] :
             {std::array{8, 1, 2, 15}, {4, 2, 4, 15}, {2, 4, 8, 15}, {8, 3, 2, 1}}) {
            Bytes layout = wide;
            layout[65] = static_cast<std::uint8_t>(planes);
            layout[3] = static_cast<std::uint8_t>(bits);
            layout[66] = static_cast<std::uint8_t>(bytesPerLine);
            layout[8] = static_cast<std::uint8_t>(xMax);
            cases.push_back({"pcx of other planes x bits refused", layout, ConvertUnreadable});
        }
        Bytes huge = test::EncodePcx(3, 2, 24, Rgb3x2());
        // These bytes hold the last x and y, so 0xFFFF means 65536 pixels each way, 2^32 in all
        // against a limit of 2^28.
        huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;
        huge[66] = huge[67] = 0xFF;
        add({"pcx claiming 65536 x 65536", huge, ConvertUnreadable});
    }

    // Photo CD and everything else
    {
        std::uint8_t rgb[3];
        // The expected colour comes from the converter itself, so this case checks that the whole
        // 768 x 512 image is filled with it. The formula is pinned separately by PhotoCdTest.
        PhotoCdToRgb(100, 160, 130, rgb);
        add({"photo cd base image", test::EncodePhotoCd(100, 160, 130), ConvertOk, 24, 0,
             Repeat({rgb[0], rgb[1], rgb[2]}, 768 * 512)});
        add({"1 MiB without image pack signature refused", test::EncodePhotoCd(1, 2, 3, false),
             ConvertUnreadable});
        Bytes largeBmp8 = test::EncodeBmp(Bmp(3, 2));
        largeBmp8[28] = 8;
        // The file is padded with zeros to 2 MiB, so a lack of data cannot be what refuses it.
        largeBmp8.resize(1 << 21);
        add({"large 8-bit bmp refused", largeBmp8, ConvertUnreadable});
    }
    add({"gif refused", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, ConvertUnreadable});
    add({"empty file refused", Bytes{}, ConvertUnreadable});
    return cases;
}

TEST(ReadersTest, DecodeImageFileOverCraftedFiles) {
    test::TempDir dir;
    for (const ReaderCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeBytes(dir, c.file);
        EXPECT_EQ(d.result, c.result);
        if (c.result != ConvertOk) {
            // A refusal must leave no partly decoded picture behind.
            EXPECT_TRUE(d.image.empty());
            continue;
        }
        EXPECT_EQ(d.image.bitsPerPixel(), c.bits);
        EXPECT_EQ(d.image.paletteCount(), c.paletteCount);
        if (!c.pixels.empty()) {
            EXPECT_EQ(test::Pixels(d.image), c.pixels);
        }
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

// PCX bytes in memory decode exactly as the same bytes in a file.
TEST(ReadersTest, PcxFromMemoryMatchesPcxFromFile) {
    test::TempDir dir;
    int compared = 0;
    for (const ReaderCase& c : Cases()) {
        if (std::string(c.name).rfind("pcx", 0) != 0) continue;
        SCOPED_TRACE(c.name);
        ++compared;
        const Decoded file = DecodeBytes(dir, c.file);
        RasterImage memory;
        EXPECT_EQ(DecodePcxMemory(c.file.data(), c.file.size(), memory), file.result);
        EXPECT_EQ(memory.bitsPerPixel(), file.image.bitsPerPixel());
        EXPECT_EQ(test::Pixels(memory), test::Pixels(file.image));
        // Only the 8-bit case has a palette. Its entry 200 is (200, 200, 200), so one component is
        // enough to notice a shifted table.
        if (file.result == ConvertOk && file.image.paletteCount() > 0) {
            EXPECT_EQ(memory.palette()[200].green, file.image.palette()[200].green);
        }
    }
    // Guards against a loop that compares nothing, as would happen if the case names lost their
    // prefix.
    EXPECT_GE(compared, 8);
    EXPECT_EQ(dir.BackingFiles(), 0);
}

TEST(ReadersTest, MissingSourceAndFolder) {
    test::TempDir dir;
    RasterImage image;
    EXPECT_EQ(DecodeImageFile(dir / "missing.png", image), ConvertNoSource);
    // An empty path counts as a missing source, while a folder, which does exist, counts as
    // unreadable.
    EXPECT_EQ(DecodeImageFile("", image), ConvertNoSource);
    EXPECT_EQ(DecodeImageFile(dir.path(), image), ConvertUnreadable);
}

TEST(ReadersTest, InterlacedPngMatchesItsTwin) {
    test::TempDir dir;
    // Adam7 spreads pixels over seven passes, and small images leave some empty: 1 x 1 uses only
    // the first, 3 x 2 uses passes 1, 4, 6 and 7. 9 x 9 fills all seven and crosses the 8 x 8
    // block.
    for (const auto& [w, h] : {std::pair{1, 1}, {3, 2}, {9, 9}, {17, 5}}) {
        auto layout = Png(w, h, 2, 8, test::PatternRgb(w, h));
        const Decoded plain = DecodeBytes(dir, test::EncodePng(layout), "plain");
        layout.interlaced = true;
        const Decoded interlaced = DecodeBytes(dir, test::EncodePng(layout), "adam7");
        ASSERT_EQ(interlaced.result, ConvertOk) << w << "x" << h;
        EXPECT_EQ(test::Pixels(interlaced.image), test::Pixels(plain.image)) << w << "x" << h;
    }
}

TEST(ReadersTest, PngGammaFollowsSrgbThenGama) {
    test::TempDir dir;
    const Bytes samples = {0, 64, 128, 255};
    // Big-endian 0x000186A0 is 100000; the chunk stores gamma times 100000.
    const Bytes gamma100000 = {0, 1, 0x86, 0xA0};  // gAMA of 1.0
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> chunks;
        double exponent;  // 1: unchanged
    } cases[] = {
        {"no chunk: 0.45455, no correction", {}, 1.0},
        {"sRGB wins over gAMA", {{"sRGB", {0}}, {"gAMA", gamma100000}}, 1.0},
        {"gAMA 1.0 corrected for a 2.2 screen", {{"gAMA", gamma100000}}, 1 / 2.2},
    };
    for (const Case& c : cases) {
        auto layout = Png(4, 1, 0, 8, samples);
        layout.chunks = c.chunks;
        const Decoded d = DecodeBytes(dir, test::EncodePng(layout));
        ASSERT_EQ(d.result, ConvertOk) << c.name;
        for (int x = 0; x < 4; ++x) {
            // The exponent is 1 / (file gamma x 2.2), so 0.45455 gives 1 and leaves samples alone.
            // With gamma 1.0 a sample of 64 becomes 136 and 128 becomes 186; the tolerance of one
            // level allows for rounding.
            const double expected =
                std::floor(255 * std::pow(samples[x] / 255.0, c.exponent) + 0.5);
            EXPECT_NEAR(d.image.Row(0)[x], expected, 1.0) << c.name << " x=" << x;
        }
    }
}

// A palette keeps the colours of its PLTE entries whatever the gamma; only colour and grey samples
// are corrected.
TEST(ReadersTest, PalettePngKeepsItsRawColoursUnderGama) {
    test::TempDir dir;
    auto layout = Png(2, 1, 3, 8, {0, 1});
    // 0 and 255 would survive correction anyway. The values between them are the telling ones: 100
    // would turn into about 167.
    layout.palette = {100, 50, 200, 0, 128, 255};
    layout.chunks = {{"gAMA", {0, 1, 0x86, 0xA0}}};  // 1.0: corrected for a 2.2 screen
    const Decoded d = DecodeBytes(dir, test::EncodePng(layout));
    ASSERT_EQ(d.result, ConvertOk);
    ASSERT_EQ(d.image.paletteCount(), 2);
    const auto& p = d.image.palette();
    EXPECT_EQ(Bytes({p[0].red, p[0].green, p[0].blue, p[1].red, p[1].green, p[1].blue}),
              Bytes({100, 50, 200, 0, 128, 255}));
}

// Recognition looks at the 8-byte signature before any libpng state is made.
TEST(ReadersTest, PngReaderHandsOnlySignedFilesToLibpng) {
    test::TempDir dir;
    const Bytes png = test::EncodePng(Png(3, 2, 2, 8, Rgb3x2()));
    Bytes asciiMangled = png;
    asciiMangled[4] = '\n';  // CR LF turned into LF LF
    const struct Case {
        const char* name;
        Bytes file;
        bool recognised;
        int libpngSessions;
    } cases[] = {
        {"png", png, true, 1},
        {"signature alone: libpng finds no header", Bytes(png.begin(), png.begin() + 8), false, 1},
        {"signature cut short", Bytes(png.begin(), png.begin() + 7), false, 0},
        {"signature mangled", asciiMangled, false, 0},
        {"bmp", test::EncodeBmp(Bmp(3, 2)), false, 0},
        {"empty", Bytes{}, false, 0},
    };
    for (const Case& c : cases) {
        test::WriteBytes(dir / "f", c.file);
        // Earlier decodes in the same process have counted too, so only the difference belongs to
        // this case.
        const int before = PngDecodersStarted();
        RasterImage image;
        PngReader reader;
        EXPECT_EQ(reader.Recognise(dir / "f", image), c.recognised) << c.name;
        reader.Close();
        EXPECT_EQ(PngDecodersStarted() - before, c.libpngSessions) << c.name;
    }
}

TEST(PcxLineTest, RunLengthRules) {
    struct Case {
        const char* name;
        Bytes data;
        std::size_t length;
        bool ok;
        Bytes line;
        // Checked for failing lines as well: input counts as consumed up to the point where it ran
        // out.
        std::size_t consumed;
    } cases[] = {
        {"literal bytes", {1, 2, 3}, 3, true, {1, 2, 3}, 3},
        {"run", {0xC3, 9}, 3, true, {9, 9, 9}, 2},
        {"run cut at the line's end", {0xC5, 9, 7}, 3, true, {9, 9, 9}, 2},
        {"count 0 writes nothing but takes its value", {0xC0, 9, 4, 5}, 2, true, {4, 5}, 4},
        {"escaped value above 191", {0xC1, 200}, 1, true, {200}, 2},
        {"data runs out", {1, 2}, 3, false, {}, 2},
        {"run without its value", {1, 0xC2}, 3, false, {}, 2},
    };
    for (const Case& c : cases) {
        // The filler differs from every expected value, so a byte the decoder leaves unwritten is
        // noticed.
        Bytes line(c.length, 0xEE);
        const std::uint8_t* in = c.data.data();
        EXPECT_EQ(DecodePcxLine(in, c.data.data() + c.data.size(), line.data(), c.length), c.ok)
            << c.name;
        // The decoder advances the pointer it is given, which is where the next line would start.
        // A run of 5 cut to a line of 3 uses its two bytes and leaves the 7 unread; the excess is
        // not carried over.
        EXPECT_EQ(static_cast<std::size_t>(in - c.data.data()), c.consumed) << c.name;
        if (c.ok) {
            EXPECT_EQ(line, c.line) << c.name;
        }
    }
}

// 156 and 137 are the neutral chroma values: with them luma 100 gives 140.75, rounded to 141, in
// all three channels. Raising c1 lifts blue and lowers green, raising c2 lifts red and lowers
// green. The last case goes below neutral in c1, where blue is clamped at 0 and green rises to 62.
TEST(PhotoCdTest, ColourFormulas) {
    struct Case {
        int y, c1, c2;
        std::uint8_t rgb[3];
    } cases[] = {
        {0, 156, 137, {0, 0, 0}},
        {181, 156, 137, {255, 255, 255}},  // 1.407488 x 181 = 254.76 rounds to 255
        {100, 156, 137, {141, 141, 141}},
        {100, 200, 137, {141, 123, 230}},
        {100, 156, 200, {224, 98, 141}},
        {255, 255, 255, {255, 240, 255}},  // red and blue clamped
        {0, 0, 137, {0, 62, 0}},
    };
    for (const Case& c : cases) {
        std::uint8_t rgb[3];
        PhotoCdToRgb(c.y, c.c1, c.c2, rgb);
        EXPECT_EQ(Bytes(rgb, rgb + 3), Bytes(c.rgb, c.rgb + 3))
            << c.y << " " << c.c1 << " " << c.c2;
    }
}

}  // namespace
}  // namespace varnel
