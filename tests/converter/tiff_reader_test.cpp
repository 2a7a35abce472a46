// TIFF files in the layouts libtiff writes, read back through DecodeImageFile.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "converter/decode.h"
#include "fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

struct TiffLayout {
    const char* name;
    std::uint32_t tileWidth = 0;  // 0: strips of rowsPerStrip rows
    std::uint32_t tileHeight = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint32_t rowsPerStrip = 4;
};

// Writes an 8-bit RGB TIFF of the given pixels with libtiff itself, as tiffcp would lay it out.
void WriteTiff(const std::string& path, int width, int height, const Bytes& rgb,
               const TiffLayout& layout) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    if (layout.tileWidth == 0) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
        for (int y = 0; y < height; ++y) {
            Bytes row(rgb.begin() + y * rowBytes, rgb.begin() + (y + 1) * rowBytes);
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
        }
    } else {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, layout.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, layout.tileHeight);
        Bytes tile(static_cast<std::size_t>(TIFFTileSize(tif)));
        for (std::uint32_t y0 = 0; y0 < std::uint32_t(height); y0 += layout.tileHeight) {
            for (std::uint32_t x0 = 0; x0 < std::uint32_t(width); x0 += layout.tileWidth) {
                std::fill(tile.begin(), tile.end(), 0);
                for (std::uint32_t y = y0; y < y0 + layout.tileHeight && y < std::uint32_t(height);
                     ++y) {
                    for (std::uint32_t x = x0;
                         x < x0 + layout.tileWidth && x < std::uint32_t(width); ++x) {
                        const std::size_t at = ((y - y0) * layout.tileWidth + (x - x0)) * 3;
                        for (int c = 0; c < 3; ++c) tile[at + c] = rgb[y * rowBytes + x * 3 + c];
                    }
                }
                ASSERT_GT(TIFFWriteTile(tif, tile.data(), x0, y0, 0, 0), 0);
            }
        }
    }
    TIFFClose(tif);
}

// Tiled files decode exactly as the striped file with the same pixels.
TEST(TiffReaderTest, TiledFilesDecodeAsTheirStripedTwin) {
    test::TempDir dir;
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

}  // namespace
}  // namespace varnel
