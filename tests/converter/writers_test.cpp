/*
 * Runs small images through four format writers and checks the resulting files from outside: BMP
 * by bytes at fixed offsets, TIFF by reading tags and rows with libtiff, PNG and JPEG by scanning
 * their structure and decoding them again. The usual path is to build a RasterImage, call Prepare
 * with a path and the output settings, call Encode, then read the file back from a temporary
 * folder. Prepare is also where the BMP and JPEG writers must turn down unsupported settings,
 * leaving no file behind. Pixels of 24 bits are given as red, green, blue, so a format's own byte
 * order shows in the comparison.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

#include "codecs/writers/bmp_writer.h"
#include "codecs/writers/jpeg_writer.h"
#include "codecs/writers/png_writer.h"
#include "codecs/writers/tiff_writer.h"
#include "converter/decode.h"
#include "fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

// The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value. The writer is still in scope when the file is read, so Encode itself must have put every
// byte on disk; nothing may wait for the destructor.
Bytes WriteBmp(const test::TempDir& dir, const RasterImage& image) {
    BmpWriter writer;
    EXPECT_TRUE(writer.Prepare(dir / "out.bmp", image, 24));
    EXPECT_TRUE(writer.Encode());
    return test::ReadBytes(dir / "out.bmp");
}

// Assembles the value byte by byte, so the result does not depend on the host's byte order. The
// top byte is widened to unsigned first, because shifting a promoted int by 24 could reach the
// sign bit.
std::uint32_t Le32At(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

TEST(BmpWriterTest, ByteExactLayout) {
    test::TempDir dir;
    const Bytes bmp = WriteBmp(dir, test::MakeImage(1, 1, 24, {10, 20, 30}));
    // The file size is 58: 54 bytes of headers plus one padded row of 4. The pixel offset 54 and
    // the info header size 40 follow, then width 1, height 1, one plane and 24 bits.
    Bytes expected = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                      0,   0,   0,  1, 0, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
    // The remaining header fields must all be zero, which includes the image size field.
    expected.resize(54, 0);
    // The pixel 10, 20, 30 is stored blue first, and one zero byte pads the 3-byte row to 4.
    expected.insert(expected.end(), {30, 20, 10, 0});
    EXPECT_EQ(bmp, expected);
}

TEST(BmpWriterTest, RowsPadToFourBytesBottomUp) {
    test::TempDir dir;
    struct Case {
        int width;
        // The row's 3 * width bytes rounded up to a multiple of 4: width 3 has 9 bytes and takes
        // 12, while width 4 has exactly 12 and gets no padding.
        std::size_t rowBytes;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
    for (const Case& c : cases) {
        const Bytes rgb = test::PatternRgb(c.width, 2);
        const Bytes bmp = WriteBmp(dir, test::MakeImage(c.width, 2, 24, rgb));
        // Fatal, because the loops below index the file by this layout and would run past the end
        // of a shorter one.
        ASSERT_EQ(bmp.size(), 54 + 2 * c.rowBytes) << c.width;
        EXPECT_EQ(Le32At(bmp, 2), bmp.size());
        EXPECT_EQ(Le32At(bmp, 22), 2u) << "positive height: bottom-up";
        for (int row = 0; row < 2; ++row) {
            const std::size_t at = 54 + row * c.rowBytes;
            // The first row in the file is the last row of the image: for row 0 this points at
            // image row 1.
            const std::uint8_t* top = &rgb[(1 - row) * c.width * 3];
            for (int x = 0; x < c.width; ++x) {
                EXPECT_EQ(bmp[at + 3 * x], top[3 * x + 2]) << "blue first";
                EXPECT_EQ(bmp[at + 3 * x + 2], top[3 * x]);
            }
            for (std::size_t pad = c.width * 3; pad < c.rowBytes; ++pad) {
                EXPECT_EQ(bmp[at + pad], 0) << c.width;
            }
        }
    }
}

TEST(BmpWriterTest, PrepareRefusesOtherDepths) {
    test::TempDir dir;
    const RasterImage grey = test::MakeImage(1, 1, 8, {5});
    BmpWriter writer;
    // Source and output depth must both be 24: the first call fails on the 8-bit source, the
    // second on the requested 32 bits. The folder must still be empty afterwards.
    EXPECT_FALSE(writer.Prepare(dir / "a.bmp", grey, 24));
    EXPECT_FALSE(writer.Prepare(dir / "a.bmp", test::MakeImage(1, 1, 24, {1, 2, 3}), 32));
    EXPECT_TRUE(dir.Entries().empty());
}

struct TiffFile {
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    uint16_t samples = 0, bits = 0, photometric = 0, planar = 0, orientation = 0, compression = 0;
    bool littleEndian = false;
    std::vector<uint16_t> red;
    Bytes rows;
};

// A tag missing from the file leaves its field at zero, and a file that cannot be opened gives a
// TiffFile of defaults, so either shows as a failed comparison in the test rather than a crash.
TiffFile ReadTiff(const std::string& path) {
    TiffFile t;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return t;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &t.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &t.orientation);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    t.littleEndian = !TIFFIsBigEndian(tif);
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // The three colour map arrays belong to the TIFF handle, so the values are copied before
    // TIFFClose. Each array has 256 entries for 8-bit samples. Without a colour map, red stays
    // empty, which is what the RGB case expects.
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) t.red.assign(r, r + 256);
    Bytes line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < t.height; ++y) {
        TIFFReadScanline(tif, line.data(), y, 0);
        t.rows.insert(t.rows.end(), line.begin(), line.end());
    }
    TIFFClose(tif);
    return t;
}

TEST(TiffWriterTest, TagsAndRowsReadBackWithLibtiff) {
    test::TempDir dir;
    const Bytes rgb = test::PatternRgb(5, 3);
    const RasterImage image = test::MakeImage(5, 3, 24, rgb);
    std::vector<uint16_t> ramp(256);
    // Spreads 8-bit levels over the 16-bit colour map: index 90 gives 23040, and the last index
    // gives 65280, which still fits.
    for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint16_t>(i * 256);
    Bytes grey;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        grey.push_back(GreyOf(rgb[i], rgb[i + 1], rgb[i + 2]));
    struct Case {
        int bits;
        uint16_t samples, photometric;
        // The number of whole rows that fit in 8192 bytes: 546 for RGB rows of 15 bytes, 1638 for
        // 8-bit rows of 5. Both exceed the height of 3, so the image is a single strip.
        uint32_t rowsPerStrip;
        std::vector<uint16_t> colourMap;
        Bytes rows;
    } cases[] = {{24, 3, PHOTOMETRIC_RGB, 8192 / 15, {}, rgb},
                 {8, 1, PHOTOMETRIC_PALETTE, 8192 / 5, ramp, grey}};
    for (const Case& c : cases) {
        TiffWriter writer;
        // Both cases start from the same 24-bit image; asking for 8 bits makes the writer reduce
        // it to grey values, stored as indexes into the ramp.
        ASSERT_TRUE(writer.Prepare(dir / "out.tif", image, c.bits));
        ASSERT_TRUE(writer.Encode());
        const TiffFile t = ReadTiff(dir / "out.tif");
        EXPECT_TRUE(t.littleEndian);
        EXPECT_EQ(test::ReadBytes(dir / "out.tif")[0], 'I');
        EXPECT_EQ(t.width, 5u);
        EXPECT_EQ(t.height, 3u);
        EXPECT_EQ(t.samples, c.samples);
        EXPECT_EQ(t.bits, 8);
        EXPECT_EQ(t.photometric, c.photometric);
        EXPECT_EQ(t.planar, PLANARCONFIG_CONTIG);
        EXPECT_EQ(t.orientation, ORIENTATION_TOPLEFT);
        EXPECT_EQ(t.compression, COMPRESSION_NONE);
        EXPECT_EQ(t.rowsPerStrip, c.rowsPerStrip);
        EXPECT_EQ(t.red, c.colourMap);
        EXPECT_EQ(t.rows, c.rows);
    }
}

TEST(PngWriterTest, Adam7RgbWithNoOtherChunk) {
    test::TempDir dir;
    // Two clearly different entries, so the pixels 1, 0 below must come back as 250, 251, 252 and
    // then 1, 2, 3; swapped indexes would show.
    const std::vector<PaletteEntry> palette = {{1, 2, 3, 0}, {250, 251, 252, 0}};
    struct Case {
        const char* name;
        RasterImage image;
        Bytes rgb;
    } cases[] = {
        {"1x1", test::MakeImage(1, 1, 24, {9, 8, 7}), {9, 8, 7}},
        {"7x3 rgb", test::MakeImage(7, 3, 24, test::PatternRgb(7, 3)), test::PatternRgb(7, 3)},
        {"palette to rgb", test::MakeImage(2, 1, 8, {1, 0}, palette), {250, 251, 252, 1, 2, 3}},
        {"grey to rgb", test::MakeImage(2, 1, 8, {0, 90}), {0, 0, 0, 90, 90, 90}},
        {"argb loses alpha", test::MakeImage(1, 1, 32, {0, 4, 5, 6}), {4, 5, 6}},
    };
    for (const Case& c : cases) {
        PngWriter writer;
        ASSERT_TRUE(writer.Prepare(dir / "out.png", c.image)) << c.name;
        ASSERT_TRUE(writer.Encode()) << c.name;
        const Bytes png = test::ReadBytes(dir / "out.png");
        const std::vector<std::string> chunks = test::PngChunkTypes(png);
        // At least three chunks means that there is some IDAT between the first and the last, and
        // that front and back are valid to call.
        ASSERT_GE(chunks.size(), 3u) << c.name;
        EXPECT_EQ(chunks.front(), "IHDR") << c.name;
        EXPECT_EQ(chunks.back(), "IEND") << c.name;
        for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], "IDAT") << c.name;
        // IHDR fields at fixed offsets: 8 bytes of signature, 4 of length, 4 of type, 4 of width
        // and 4 of height put the bit depth at 24. Compression and filter follow the colour type,
        // so interlace is at 28.
        EXPECT_EQ(png[24], 8) << "bit depth";
        EXPECT_EQ(png[25], 2) << "colour type RGB";
        EXPECT_EQ(png[28], 1) << "Adam7";
        RasterImage back;
        ASSERT_EQ(DecodeImageFile(dir / "out.png", back), ConvertOk) << c.name;
        EXPECT_EQ(back.bitsPerPixel(), 24);
        EXPECT_EQ(test::Pixels(back), c.rgb) << c.name;
    }
}

TEST(JpegWriterTest, ColourAndGreyRoundTrips) {
    test::TempDir dir;
    const RasterImage image = test::MakeImage(16, 8, 24, test::PatternRgb(16, 8));
    for (bool grey : {false, true}) {
        for (bool optimize : {false, true}) {
            JpegWriter writer;
            ASSERT_TRUE(writer.Prepare(dir / "out.jpg", image, 100, grey, optimize, 0));
            ASSERT_TRUE(writer.Encode());
            RasterImage back;
            ASSERT_EQ(DecodeImageFile(dir / "out.jpg", back), ConvertOk);
            ASSERT_EQ(back.bitsPerPixel(), grey ? 8 : 24);
            ASSERT_EQ(back.width(), 16);
            RasterImage expected;
            // The decoded file is compared with the source converted to the same depth, so only
            // the loss from JPEG coding is measured, not the change to grey.
            ASSERT_TRUE(ConvertDepth(image, expected, grey ? 8 : 24));
            const Bytes a = test::Pixels(back), b = test::Pixels(expected);
            int worst = 0;
            for (std::size_t i = 0; i < a.size(); ++i)
                worst = std::max(worst, std::abs(a[i] - b[i]));
            // JPEG is lossy even at quality 100, so each sample may be off by up to 12 levels. The
            // bytes promote to int before the subtraction, so negative differences are handled.
            EXPECT_LE(worst, 12) << "grey " << grey << " optimize " << optimize;
        }
    }
}

TEST(JpegWriterTest, QualityShowsInSizeAndBaselineMarker) {
    test::TempDir dir;
    const RasterImage image = test::MakeImage(64, 64, 24, test::PatternRgb(64, 64));
    std::size_t previous = 0;
    // Must stay in rising order, since each file has to be larger than the one before. Quality 1
    // is the hard case for the marker check: quantisation steps above 255 would need 16-bit
    // tables, which baseline JPEG does not allow.
    for (int quality : {1, 50, 100}) {
        JpegWriter writer;
        ASSERT_TRUE(writer.Prepare(dir / "q.jpg", image, quality, false, true, 0));
        ASSERT_TRUE(writer.Encode());
        const Bytes jpg = test::ReadBytes(dir / "q.jpg");
        EXPECT_GT(jpg.size(), previous) << quality;
        previous = jpg.size();
        bool baseline = false;
        // Looks for the byte pair FF C0. Within the compressed scan an FF data byte is followed by
        // a stuffed 00, so image data cannot imitate the marker.
        for (std::size_t i = 0; i + 1 < jpg.size(); ++i) {
            baseline = baseline || (jpg[i] == 0xFF && jpg[i + 1] == 0xC0);
        }
        EXPECT_TRUE(baseline) << "SOF0 at quality " << quality;
    }
    JpegWriter writer;
    // Quality 0 is below the accepted range, and 101 is too large for the last argument.
    EXPECT_FALSE(writer.Prepare(dir / "bad.jpg", image, 0, false, true, 0));
    EXPECT_FALSE(writer.Prepare(dir / "bad.jpg", image, 50, false, true, 101));
    EXPECT_FALSE(test::Exists(dir / "bad.jpg"));
}

}  // namespace
}  // namespace varnel
