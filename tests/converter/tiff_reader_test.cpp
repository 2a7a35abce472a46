// TIFF files in the layouts libtiff writes, read back through DecodeImageFile.
#include "codecs/readers/tiff_reader.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>

#include "converter/convert_picture.h"
#include "converter/decode.h"
#include "fixtures.h"
#include "support/shared_data.h"

namespace varnel {
namespace {

using test::Bytes;

// An aggregate filled by position, so the order of its fields is part of every table below: {"LZW
// strips with predictor", 0, 0, COMPRESSION_LZW, 5, PREDICTOR_HORIZONTAL} means no tiles, 5 rows a
// strip. Fields left off keep their defaults.
struct TiffLayout {
    const char* name;
    std::uint32_t tileWidth = 0;  // 0: strips of rowsPerStrip rows
    std::uint32_t tileHeight = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    // Read for striped layouts only. A picture 21 rows high gets six strips at the default 4, the
    // last holding a single row.
    std::uint32_t rowsPerStrip = 4;
    std::uint16_t predictor = 0;  // 0: none written
    // 0: the tag is left out
    std::uint16_t orientation = 0;
};

// Writes an 8-bit RGB TIFF of the given pixels with libtiff itself, as tiffcp would lay it out.
void WriteTiff(const std::string& path, int width, int height, const Bytes& rgb,
               const TiffLayout& layout) {
    // ASSERT macros need a void function, and a failure returns from this function only, so the
    // calling test carries on.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Compression is set before the predictor because libtiff knows the predictor tag only once a
    // codec that supports it has been chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    if (layout.predictor != 0) TIFFSetField(tif, TIFFTAG_PREDICTOR, layout.predictor);
    if (layout.orientation != 0) TIFFSetField(tif, TIFFTAG_ORIENTATION, layout.orientation);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    if (layout.tileWidth == 0) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
        for (int y = 0; y < height; ++y) {
            // TIFFWriteScanline takes a mutable buffer, and horizontal prediction may rewrite it
            // in place, so each row is handed over as a copy.
            Bytes row(rgb.begin() + y * rowBytes, rgb.begin() + (y + 1) * rowBytes);
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
        }
    } else {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, layout.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, layout.tileHeight);
        // The tile size follows from the dimensions and sample layout set above, so it can be
        // asked for only now: 16 x 16 RGB gives 768 bytes.
        Bytes tile(static_cast<std::size_t>(TIFFTileSize(tif)));
        for (std::uint32_t y0 = 0; y0 < std::uint32_t(height); y0 += layout.tileHeight) {
            for (std::uint32_t x0 = 0; x0 < std::uint32_t(width); x0 += layout.tileWidth) {
                // Tiles are stored at full size even where they overhang the picture. Clearing the
                // shared buffer pads the overhang with zeros instead of pixels of the tile before:
                // at width 37 the tile starting at 32 has 5 real columns and 11 of padding.
                std::fill(tile.begin(), tile.end(), 0);
                for (std::uint32_t y = y0; y < y0 + layout.tileHeight && y < std::uint32_t(height);
                     ++y) {
                    for (std::uint32_t x = x0;
                         x < x0 + layout.tileWidth && x < std::uint32_t(width); ++x) {
                        // The offset is relative to the tile, while the source offset is relative
                        // to the picture. With 16 x 16 tiles and width 37, pixel (33, 17) lies in
                        // the tile at (32, 16): it goes to (1 * 16 + 1) * 3 = 51 and comes from 17
                        // * 111 + 99 = 1986.
                        const std::size_t at = ((y - y0) * layout.tileWidth + (x - x0)) * 3;
                        for (int c = 0; c < 3; ++c) tile[at + c] = rgb[y * rowBytes + x * 3 + c];
                    }
                }
                ASSERT_GT(TIFFWriteTile(tif, tile.data(), x0, y0, 0, 0), 0);
            }
        }
    }
    // Closing writes the directory that describes the strips or tiles; until then the file cannot
    // be read back.
    TIFFClose(tif);
}

// Tiled files decode exactly as the striped file with the same pixels.
TEST(TiffReaderTest, TiledFilesDecodeAsTheirStripedTwin) {
    test::TempDir dir;
    // Neither side is a multiple of 16, so 16 x 16 tiles make a grid of 3 by 2 whose right and
    // bottom tiles are partly padding; the corner tile holds just 5 x 5 pixels.
    const int width = 37, height = 21;
    const Bytes rgb = test::PatternRgb(width, height);
    const TiffLayout layouts[] = {
        {"strips"},
        {"one strip", 0, 0, COMPRESSION_NONE, 21},
        {"16 x 16 tiles", 16, 16},
        {"one tile larger than the picture", 48, 32},
        {"16 x 32 tiles", 16, 32},
        {"16 x 16 tiles, LZW", 16, 16, COMPRESSION_LZW},
        {"16 x 16 tiles, deflate", 16, 16, COMPRESSION_ADOBE_DEFLATE},
    };
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        WriteTiff(dir / "f.tif", width, height, rgb, layout);
        RasterImage image;
        ASSERT_EQ(DecodeImageFile(dir / "f.tif", image), ConvertOk);
        EXPECT_EQ(image.width(), width);
        EXPECT_EQ(image.height(), height);
        EXPECT_EQ(test::Pixels(image), rgb);
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

// A tiled file cut anywhere in its data ends in a clean refusal or a whole picture, never a crash.
TEST(TiffReaderTest, CutTiledFilesFailCleanly) {
    test::TempDir dir;
    const Bytes rgb = test::PatternRgb(37, 21);
    for (const TiffLayout& layout :
         {TiffLayout{"16 x 16", 16, 16}, TiffLayout{"large tile", 48, 32},
          TiffLayout{"LZW", 16, 16, COMPRESSION_LZW}}) {
        WriteTiff(dir / "whole.tif", 37, 21, rgb, layout);
        const Bytes whole = test::ReadBytes(dir / "whole.tif");
        // The shortest cut keeps the 8 bytes of a classic TIFF header, whose directory offset then
        // points past the end. The step of 97 does not divide the tile size, so the cuts fall at
        // varying places within tiles.
        for (std::size_t size = 8; size < whole.size(); size += 97) {
            test::WriteBytes(dir / "cut.tif", Bytes(whole.begin(), whole.begin() + size));
            RasterImage image;
            const ConvertResult result = DecodeImageFile(dir / "cut.tif", image);
            EXPECT_TRUE(result == ConvertOk || result == ConvertUnreadable)
                << layout.name << " cut at " << size;
        }
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

// The defaults describe a file that was refused, so two refusals compare equal in outcome and in
// their empty pixels.
struct PathResult {
    bool ok = false;
    bool byRows = false;
    Bytes pixels;
};

// Drives the reader directly, since the test has to choose the path and ask which one was taken.
// The choice is made before Recognise. Decode takes no image of its own: it fills the one given to
// Recognise, which must therefore live until its pixels are copied out.
PathResult DecodeTiff(const std::string& path, bool rgbaOnly) {
    TiffReader reader;
    reader.SetRgbaOnly(rgbaOnly);
    RasterImage image;
    PathResult result;
    if (!reader.Recognise(path, image)) return result;
    result.ok = reader.Decode();
    result.byRows = reader.decodedByRows();
    if (result.ok) result.pixels = test::Pixels(image);
    return result;
}

// Striped 8-bit RGB files are read row by row, with the pixels of the RGBA interface; other
// layouts keep that interface; a file that fails part-way through its rows decodes as it does
// through the RGBA interface alone.
TEST(TiffReaderTest, RowPathGivesThePixelsOfTheRgbaPath) {
    test::TempDir dir;
    const int width = 37, height = 21;
    const Bytes rgb = test::PatternRgb(width, height);
    const struct {
        TiffLayout layout;
        bool byRows;
    } cases[] = {
        {{"strips"}, true},
        {{"one strip", 0, 0, COMPRESSION_NONE, 21}, true},
        {{"LZW strips with predictor", 0, 0, COMPRESSION_LZW, 5, PREDICTOR_HORIZONTAL}, true},
        {{"deflate strips", 0, 0, COMPRESSION_ADOBE_DEFLATE, 8}, true},
        {{"PackBits strips", 0, 0, COMPRESSION_PACKBITS, 3}, true},
        {{"tiles", 16, 16}, false},
        {{"bottom-up strips", 0, 0, COMPRESSION_NONE, 4, 0, ORIENTATION_BOTLEFT}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout.name);
        WriteTiff(dir / "f.tif", width, height, rgb, c.layout);
        const PathResult rows = DecodeTiff(dir / "f.tif", false);
        const PathResult rgba = DecodeTiff(dir / "f.tif", true);
        // Both must succeed before anything is compared: two failures would agree on empty pixels
        // and prove nothing.
        ASSERT_TRUE(rows.ok && rgba.ok);
        EXPECT_EQ(rows.byRows, c.byRows);
        EXPECT_FALSE(rgba.byRows);
        EXPECT_EQ(rows.pixels, rgba.pixels);
        // The bottom-up file is held only to agreement between the two paths, because its tag
        // gives the stored rows another meaning than their order in rgb.
        if (c.layout.orientation == 0) {
            EXPECT_EQ(rows.pixels, rgb);
        }
        // Cut files: the same outcome and pixels either way.
        const Bytes whole = test::ReadBytes(dir / "f.tif");
        // Uncompressed, the pixels take 21 * 111 = 2331 bytes, so the cuts at 200, 411 and on to
        // 2310 shorten the pixel data itself; later ones reach what follows it.
        for (std::size_t size = 200; size < whole.size(); size += 211) {
            test::WriteBytes(dir / "cut.tif", Bytes(whole.begin(), whole.begin() + size));
            const PathResult cutRows = DecodeTiff(dir / "cut.tif", false);
            const PathResult cutRgba = DecodeTiff(dir / "cut.tif", true);
            EXPECT_EQ(cutRows.ok, cutRgba.ok) << size;
            EXPECT_EQ(cutRows.pixels, cutRgba.pixels) << size;
        }
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

// Every TIFF of the shared corpus decodes to the same outcome and pixels on both paths.
TEST(TiffReaderTest, RowPathMatchesTheRgbaPathOnTheCorpus) {
    const std::string corpus = (test::SharedDir() / "corpus").string();
    VARNEL_NEED_SHARED(corpus);
    test::TempDir dir;  // a backing folder of its own
    int files = 0, byRows = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        // Files are not filtered by extension: whatever is no TIFF is turned down on both paths
        // and skipped below. A file that only one path decodes is still counted, so that the
        // comparison of outcomes reports it.
        const PathResult rows = DecodeTiff(path, false);
        const PathResult rgba = DecodeTiff(path, true);
        if (!rows.ok && !rgba.ok) continue;
        ++files;
        byRows += rows.byRows ? 1 : 0;
        EXPECT_EQ(rows.ok, rgba.ok) << path;
        // Compared inside EXPECT_TRUE so that a mismatch names the file without printing pixel
        // values.
        EXPECT_TRUE(rows.pixels == rgba.pixels) << path;
    }
    std::printf("corpus: %d TIFF files compared, %d of them read by rows\n", files, byRows);
    EXPECT_EQ(dir.BackingFiles(), 0);
}

// A strip that fails part-way: varnel-convert reports the damage with libtiff's error; the
// windows ignore it. Both keep the strips that read.
TEST(TiffReaderTest, StripThatFailsIsDamageForVarnelConvertOnly) {
    test::TempDir dir;
    const int width = 9, height = 20;
    test::WriteTiffWithBadStrip(dir / "bad.tif", width, height);
    const Bytes rgb = test::PatternRgb(width, height);
    // 8 rows of 9 pixels at 3 bytes: 216 bytes that must match the source exactly. What the rows
    // after them hold is checked only for being the same in both decoders.
    const std::size_t goodBytes = std::size_t{8} * width * 3;  // the first two strips

    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "bad.tif", picture), ConvertOk);
    EXPECT_FALSE(picture.damage.empty());
    EXPECT_EQ(LastSourceDamage(), picture.damage);
    const Bytes pixels = test::Pixels(picture.image);
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + static_cast<long>(goodBytes)),
              Bytes(rgb.begin(), rgb.begin() + static_cast<long>(goodBytes)));

    RasterImage windows;
    ASSERT_EQ(DecodeImageFile(dir / "bad.tif", windows), ConvertOk);
    // The decode above left a damage message behind, so this also shows that DecodeImageFile does
    // not leave an earlier file's message standing.
    EXPECT_EQ(LastSourceDamage(), "");
    EXPECT_EQ(test::Pixels(windows), pixels);

    WriteTiff(dir / "whole.tif", width, height, rgb, {"LZW strips", 0, 0, COMPRESSION_LZW});
    // The same Picture is used again on purpose: its damage text from the bad file must be gone
    // after a whole file is decoded into it.
    ASSERT_EQ(DecodeWideFile(dir / "whole.tif", picture), ConvertOk);
    EXPECT_EQ(picture.damage, "");
    EXPECT_EQ(dir.BackingFiles(), 0);
}

// The upright picture stored under each Orientation value: the stored pixel (x, y) is the
// upright pixel the tag's words name (value 6, "right, top": stored row 0 is the upright
// picture's right column, read from the top).
Bytes Stored(const Bytes& upright, int width, int height, int orientation) {
    // Values 5 to 8 exchange rows and columns, so an upright picture of 7 x 4 is stored as 4 x 7.
    // The width and height passed in are those of the upright picture.
    const bool swapped = orientation >= 5;
    const int storedWidth = swapped ? height : width;
    const int storedHeight = swapped ? width : height;
    Bytes out;
    for (int y = 0; y < storedHeight; ++y) {
        for (int x = 0; x < storedWidth; ++x) {
            // (ux, uy) is the upright pixel to store at (x, y). For value 6 and a 7 x 4 picture,
            // stored (0, 0) takes upright (6, 0) and stored (3, 0) takes (6, 3): the first stored
            // row runs down the right column.
            int ux = x, uy = y;
            switch (orientation) {
                case 2:
                    ux = width - 1 - x;
                    break;
                case 3:
                    ux = width - 1 - x, uy = height - 1 - y;
                    break;
                case 4:
                    uy = height - 1 - y;
                    break;
                case 5:
                    ux = y, uy = x;
                    break;
                case 6:
                    ux = width - 1 - y, uy = x;
                    break;
                case 7:
                    ux = width - 1 - y, uy = height - 1 - x;
                    break;
                case 8:
                    ux = y, uy = height - 1 - x;
                    break;
                default:
                    break;
            }
            // Rows are counted in the upright width, also when the stored picture is turned:
            // upright (6, 0) of a picture 7 wide starts at byte 18.
            const auto at = static_cast<long>((uy * width + ux) * 3);
            out.insert(out.end(), upright.begin() + at, upright.begin() + at + 3);
        }
    }
    return out;
}

// --auto-orient stands a TIFF upright whatever its Orientation, the quarter turns of 5 to 8
// among them.
TEST(TiffReaderTest, AutoOrientTurnsEveryOrientationUpright) {
    test::TempDir dir;
    // The sides differ, so a quarter turn that was left out or made twice shows in the dimensions
    // as well as in the pixels.
    const int width = 7, height = 4;
    const Bytes upright = test::PatternRgb(width, height);
    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const bool swapped = orientation >= 5;
        TiffLayout layout{"strips"};
        layout.orientation = orientation;
        // The file gets the stored dimensions, swapped for 5 to 8, to match the rows Stored lays
        // out.
        WriteTiff(dir / "in.tif", swapped ? height : width, swapped ? width : height,
                  Stored(upright, width, height, orientation), layout);
        ConversionSettings settings;
        // PNG is lossless, so the output can be compared with the upright pixels byte for byte.
        settings.format = OutputFormat::Png;
        settings.autoOrient = true;
        ASSERT_EQ(ConvertPicture(dir / "in.tif", dir / "out.png", settings), ConvertOk);
        Picture out;
        ASSERT_EQ(DecodeWideFile(dir / "out.png", out), ConvertOk);
        EXPECT_EQ(out.image.width(), width);
        EXPECT_EQ(out.image.height(), height);
        EXPECT_EQ(test::Pixels(out.image), upright);
    }
}

}  // namespace
}  // namespace varnel
