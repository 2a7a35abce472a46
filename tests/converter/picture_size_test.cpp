#include "converter/picture_size.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <vector>

#include "converter/convert_picture.h"
#include "converter/converter.h"
#include "fixtures.h"
#include "webp_heif_fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

// A TIFF of width x height grey pixels written by libtiff in mode ("w" little-endian, "wb"
// big-endian, "w8" big TIFF).
bool WriteTiff(const std::string& path, const char* mode, std::uint32_t width,
               std::uint32_t height) {
    TIFF* tif = TIFFOpen(path.c_str(), mode);
    if (tif == nullptr) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint8_t> row(width, 0x80);
    bool ok = true;
    // A failed row ends the loop but not the function, so the handle is still closed below.
    for (std::uint32_t y = 0; y < height && ok; ++y) {
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// Each format's header gives the picture's width and height; files it cannot tell give nothing.
TEST(PictureSizeTest, ReadsTheHeaderOfEachFormat) {
    test::TempDir dir;
    test::BmpFixture bmp;
    bmp.width = 37;
    bmp.height = 23;
    bmp.rgb = test::PatternRgb(37, 23);
    test::WriteBytes(dir / "bottom-up.bmp", test::EncodeBmp(bmp));
    bmp.topDown = true;
    test::WriteBytes(dir / "top-down.bmp", test::EncodeBmp(bmp));
    bmp.topDown = false;
    bmp.headerSize = 12;
    test::WriteBytes(dir / "core.bmp", test::EncodeBmp(bmp));
    ASSERT_EQ(ConvertToJpeg(dir / "bottom-up.bmp", dir / "p.jpg", false, 90, true, 0), ConvertOk);
    test::PngFixture png;
    png.width = 90;
    png.height = 70;
    png.samples = test::PatternRgb(90, 70);
    test::WriteBytes(dir / "p.png", test::EncodePng(png));
    test::WriteBytes(dir / "p.pcx", test::EncodePcx(5, 4, 24, test::PatternRgb(5, 4)));
    // Signature and the whole logical screen descriptor (size, flags, background, aspect).
    test::WriteBytes(dir / "p.gif",
                     {'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0x90, 0x00, 0, 0, 0});
    ASSERT_TRUE(WriteTiff(dir / "little.tif", "w", 33, 17));
    ASSERT_TRUE(WriteTiff(dir / "big-endian.tif", "wb", 34, 18));
    ASSERT_TRUE(WriteTiff(dir / "bigtiff.tif", "w8", 35, 19));
    Bytes jpeg = test::ReadBytes(dir / "p.jpg");
    jpeg.resize(40);
    test::WriteBytes(dir / "cut.jpg", jpeg);
    test::WriteBytes(dir / "text.txt", {'h', 'e', 'l', 'l', 'o'});
    std::filesystem::create_directory(dir / "folder.png");

    struct Case {
        const char* name;
        std::uint32_t width, height;  // 0, 0: no size
    } cases[] = {
        {"bottom-up.bmp", 37, 23}, {"top-down.bmp", 37, 23}, {"core.bmp", 37, 23},
        {"p.jpg", 37, 23},         {"p.png", 90, 70},        {"p.pcx", 5, 4},
        {"p.gif", 300, 144},       {"little.tif", 33, 17},   {"big-endian.tif", 34, 18},
        {"bigtiff.tif", 35, 19},   {"cut.jpg", 0, 0},        {"text.txt", 0, 0},
        {"folder.png", 0, 0},      {"missing.png", 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<PictureSize> size = ReadPictureSize(dir / c.name);
        if (c.width == 0) {
            EXPECT_FALSE(size.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(size.has_value()) << c.name;
        EXPECT_EQ(size->width, c.width) << c.name;
        EXPECT_EQ(size->height, c.height) << c.name;
    }
}

// The estimate is the pixels at 4 bytes times the copies; a picture the readers refuse for its size
// and a file without a size count as nothing.
TEST(PictureSizeTest, WorkingBytesOfAPicture) {
    test::TempDir dir;
    test::PngFixture png;
    png.width = 90;
    png.height = 70;
    png.samples = test::PatternRgb(90, 70);
    test::WriteBytes(dir / "p.png", test::EncodePng(png));
    Bytes huge = test::EncodePng(png);
    // IHDR's data starts at 16, after the 8-byte signature and the chunk's length and type. The
    // product is 2^32 + 131073, so 32-bit arithmetic would wrap to 131073 and slip under the
    // limit.
    for (int at : {16, 20}) {  // width and height in IHDR: 65537 x 65537, above kMaxPixels
        huge[at] = 0x00, huge[at + 1] = 0x01, huge[at + 2] = 0x00, huge[at + 3] = 0x01;
    }
    test::WriteBytes(dir / "huge.png", huge);
    // 6300 pixels at 4 bytes, twice: 50400.
    EXPECT_EQ(PictureWorkingBytes(dir / "p.png", 2), 90u * 70 * 4 * 2);
    EXPECT_EQ(PictureWorkingBytes(dir / "huge.png", 2), 0u);
    EXPECT_EQ(PictureWorkingBytes(dir / "missing.png", 2), 0u);
}

// A conversion's estimate counts the decoded picture and beside it the larger of its copy and
// what the writer holds for the output at its new size: the WebP and AVIF encoders hold several
// times the output (a WebP of 16 megapixels once peaked at twice its estimate, lossless at 3.6
// times).
TEST(PictureSizeTest, ConversionWorkingBytesCountTheWritersBuffers) {
    test::TempDir dir;
    test::PngFixture png;
    png.width = 100;
    png.height = 50;
    png.samples = test::PatternRgb(100, 50);
    test::WriteBytes(dir / "p.png", test::EncodePng(png));
    const std::uint64_t decoded = 100 * 50 * 4;
    struct Case {
        const char* name;
        OutputFormat format;
        bool lossless;
        const char* resize;
        bool enlarge;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"PNG", OutputFormat::Png, false, "", false, 2 * decoded},
        {"JPEG halved", OutputFormat::Jpeg, false, "50%", false, 2 * decoded},
        {"TIFF doubled", OutputFormat::Tiff, false, "200%", true, decoded + 4 * decoded},
        {"WebP", OutputFormat::WebP, false, "", false, decoded + 14 * 5000},
        {"WebP lossless", OutputFormat::WebP, true, "", false, decoded + 28 * 5000},
        {"AVIF", OutputFormat::Avif, false, "", false, decoded + 24 * 5000},
        {"AVIF to a quarter", OutputFormat::Avif, false, "25%", false, 2 * decoded},
        {"AVIF halved", OutputFormat::Avif, false, "50%", false, decoded + 24 * 1250},
    };
    for (const Case& c : cases) {
        ConversionSettings settings;
        settings.format = c.format;
        settings.lossless = c.lossless;
        if (*c.resize != 0) {
            ASSERT_TRUE(ParseResizeSpec(c.resize, settings.resize)) << c.name;
        }
        settings.resize.enlarge = c.enlarge;
        EXPECT_EQ(ConversionWorkingBytes(dir / "p.png", settings), c.bytes) << c.name;
    }
    EXPECT_EQ(ConversionWorkingBytes(dir / "missing.png", ConversionSettings{}), 0u);
}

// A HEIF conversion's estimate covers libheif's own peak, which comes before the picture is handed
// on and is several times the picture: the peaks measured on photographs (HEVC grids of 50
// megapixels, 4:2:0; AV1 of 12.5 megapixels, the deep one at 10 bits, which the AV1 encoder
// refuses here, so 12), in bytes a pixel, are to be within 1.2 times the estimate, and the
// estimate not far above them.
TEST(PictureSizeTest, ConversionWorkingBytesCoverTheHeifDecode) {
    struct Case {
        bool av1;
        int bits;
        bool alpha;
        double measured;
    };
    const Case cases[] = {{false, 8, false, 11.5}, {false, 10, false, 19.4},
                          {false, 8, true, 13.1},  {false, 10, true, 24.8},
                          {true, 8, false, 8.2},   {true, 12, false, 26.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.av1 ? "AVIF " : "HEIC ") + std::to_string(c.bits) +
                     (c.alpha ? " bits with alpha" : " bits"));
        test::HeifSpec spec;
        spec.av1 = c.av1;
        spec.bits = c.bits;
        spec.alpha = c.alpha;
        spec.samples = test::PatternSamples(spec.width, spec.height, c.bits, c.alpha);
        test::TempDir dir;
        test::WriteBytes(dir / "p.heic", test::EncodeHeif(spec));
        const std::optional<PictureSize> size = ReadPictureSize(dir / "p.heic");
        ASSERT_TRUE(size.has_value());
        const double pixels = static_cast<double>(size->width) * size->height;
        for (const OutputFormat format : {OutputFormat::Jpeg, OutputFormat::Png}) {
            ConversionSettings settings;
            settings.format = format;
            const double estimate =
                static_cast<double>(ConversionWorkingBytes(dir / "p.heic", settings));
            EXPECT_GE(1.2 * estimate, c.measured * pixels);
            EXPECT_LE(estimate, 1.5 * c.measured * pixels);
        }
    }
}

}  // namespace
}  // namespace varnel
