// The readers' header steps: what each format's header tells (size, sample depth, alpha,
// orientation), and that it agrees with what varnel-convert's readers decode.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter/decode.h"
#include "converter/picture_size.h"
#include "fixtures.h"
#include "support/shared_data.h"
#include "tag_fixtures.h"
#include "webp_heif_fixtures.h"
#include "wide_fixtures.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// A 16-bit RGB TIFF with an unassociated alpha sample and the given Orientation tag.
bool WriteTiffWithAlpha(const std::string& path, std::uint32_t width, std::uint32_t height,
                        std::uint16_t orientation) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return false;
    // RGB uses three samples, so the fourth needs this entry to be declared as alpha, here with
    // colours not multiplied by it.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint16_t> row(width * 4, 0x8000);
    bool ok = true;
    // The first row that fails ends the loop, and the file is still closed before the result is
    // returned.
    for (std::uint32_t y = 0; y < height && ok; ++y) {
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// Writes one small file per format, then holds ReadPictureHeader to a table of what each was built
// with. Width and height differ in each header expected, so swapped fields would show.
TEST(HeaderStepsTest, TellWhatEachFormatsHeaderSays) {
    test::TempDir dir;
    test::JpegFixture jpeg;
    jpeg.width = 9;
    jpeg.height = 5;
    jpeg.samples = test::PatternRgb(9, 5);
    test::ExifFixture exif;
    // Orientation 6 asks for a quarter turn, yet the table expects 9 x 5: the size is reported as
    // stored, and the turn apart from it.
    exif.orientation = 6;
    jpeg.markers.push_back(test::ExifMarker(test::BuildExif(exif)));
    test::WriteBytes(dir / "turned.jpg", test::EncodeJpeg(jpeg));

    test::PngFixture png;
    png.width = 4;
    png.height = 3;
    png.bitDepth = 16;
    png.colourType = 6;
    // One entry per sample whatever the depth: 4 x 3 pixels x 4 channels = 48.
    png.samples = Bytes(4 * 3 * 4, 0x55);
    test::WriteBytes(dir / "rgba16.png", test::EncodePng(png));
    test::PngFixture palette;
    palette.width = 5;
    palette.height = 2;
    palette.bitDepth = 2;
    palette.colourType = 3;
    palette.palette = Bytes(4 * 3, 0x20);
    palette.samples = Bytes(10, 1);
    // Only palette entry 0 is made transparent while the pixels all use entry 1, so the alpha
    // expected below comes from the chunk being there, not from the pixels.
    palette.chunks = {{"tRNS", {0}}};
    test::WriteBytes(dir / "palette-trns.png", test::EncodePng(palette));

    ASSERT_TRUE(WriteTiffWithAlpha(dir / "rgba16-turned.tif", 7, 3, 8));

    test::GifFixture gif;
    gif.width = 11;
    gif.height = 9;
    gif.globalColours = Bytes(6, 0);
    gif.frames.resize(1);
    // A single index cannot fill 11 x 9 pixels: the size expected is the one set on the GIF as a
    // whole.
    gif.frames[0].indexes = {1};
    test::WriteBytes(dir / "p.gif", test::EncodeGif(gif));

    test::WriteBytes(dir / "alpha.webp",
                     test::EncodeWebp(test::PatternRgba(6, 4), 6, 4, true, true));
    // The same RGBA pattern with both flags off: alpha in the source pixels must not show in the
    // header.
    test::WriteBytes(dir / "opaque.webp",
                     test::EncodeWebp(test::PatternRgba(6, 4), 6, 4, false, false));

    test::HeifSpec heif;
    heif.bits = 10;
    heif.alpha = true;
    heif.samples = test::PatternSamples(heif.width, heif.height, heif.bits, heif.alpha);
    test::WriteBytes(dir / "alpha10.heic", test::EncodeHeif(heif));

    test::BmpAnyFixture bmp;
    bmp.width = 13;
    bmp.height = 6;
    bmp.bitCount = 4;
    bmp.palette = test::BmpPalette(16);
    bmp.data = test::PackBmpRows(std::vector<std::uint32_t>(78, 3), 13, 6, 4);
    // A top-down BMP stores its height as a negative number, and the table still expects 6.
    bmp.topDown = true;
    test::WriteBytes(dir / "4bit.bmp", test::EncodeBmpAny(bmp));

    test::WriteBytes(dir / "p.pcx", test::EncodePcx(5, 4, 8, Bytes(20, 7), Bytes(768, 1)));
    test::WriteBytes(dir / "p.pcd", test::EncodePhotoCd(100, 156, 137));
    // The same arguments without the signature must give no header, rather than the 768 x 512
    // expected of the file before.
    test::WriteBytes(dir / "no-signature.pcd", test::EncodePhotoCd(100, 156, 137, false));

    const struct {
        const char* name;
        std::uint32_t width, height;  // 0, 0: no header
        // Depth as stored, before a palette is applied: 2 for the palette PNG and 4 for the BMP.
        int bits;
        bool alpha;
        int orientation;
    } cases[] = {
        {"turned.jpg", 9, 5, 8, false, 6},      {"rgba16.png", 4, 3, 16, true, 1},
        {"palette-trns.png", 5, 2, 2, true, 1}, {"rgba16-turned.tif", 7, 3, 16, true, 8},
        {"p.gif", 11, 9, 8, false, 1},          {"alpha.webp", 6, 4, 8, true, 1},
        {"opaque.webp", 6, 4, 8, false, 1},     {"alpha10.heic", 17, 11, 10, true, 1},
        {"4bit.bmp", 13, 6, 4, false, 1},       {"p.pcx", 5, 4, 8, false, 1},
        {"p.pcd", 768, 512, 8, false, 1},       {"no-signature.pcd", 0, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PictureHeader> header = ReadPictureHeader(dir / c.name);
        // A zero width alone marks a file without a header, so the row's other columns are not
        // compared.
        if (c.width == 0) {
            EXPECT_FALSE(header.has_value());
            continue;
        }
        // Fatal, because the checks below dereference the header.
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
        EXPECT_EQ(header->bitsPerSample, c.bits);
        EXPECT_EQ(header->alpha, c.alpha);
        EXPECT_EQ(header->orientation, c.orientation);
    }
}

// Wherever varnel-convert's readers decode a public picture, its header step gives the decoded
// size, within bounded work: a header the codec cannot read is a picture the reader refuses too.
// BMPs whose pixel data is a whole PNG or JPEG decode at that file's size, whatever their own
// header says: the header step reports the BMP header's.
TEST(HeaderStepsTest, AgreeWithTheWiderReadersOnPublicPictures) {
    const fs::path corpus = test::SharedDir() / "corpus-wide";
    VARNEL_NEED_SHARED(corpus);
    int decoded = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        Picture picture;
        // Files the reader refuses are passed over, so agreement is asked in one direction: what
        // decodes must have a header, but a header may exist for a file that does not decode.
        if (DecodeWideFile(path, picture) != ConvertOk) continue;
        ++decoded;
        const std::optional<PictureHeader> header = ReadPictureHeader(path);
        ASSERT_TRUE(header.has_value()) << path;
        EXPECT_EQ(header->width, static_cast<std::uint32_t>(picture.image.width())) << path;
        EXPECT_EQ(header->height, static_cast<std::uint32_t>(picture.image.height())) << path;
    }
    // Without this the test would pass on a corpus in which nothing decodes.
    EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace varnel
