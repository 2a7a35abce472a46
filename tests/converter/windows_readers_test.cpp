// The windows keep the six readers they always had: files only the wider set reads (GIF, BMP
// other than 24 bits) stay unreadable through the four operations, and leave no target.
#include <gtest/gtest.h>

#include "converter/converter.h"
#include "converter/decode.h"
#include "fixtures.h"
#include "wide_fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

// Builds one small, well-formed file for each format under test. Malformed data would be refused
// for the wrong reason and prove nothing about the set of readers.
std::vector<std::pair<const char*, Bytes>> WideOnlyFiles() {
    test::GifFixture gif;
    gif.width = 4;
    gif.height = 2;
    // Four identical entries; the colours do not matter here, but the indexes 0 to 3 need a map of
    // four.
    gif.globalColours = Bytes(3 * 4, 90);
    gif.frames.resize(1);
    gif.frames[0].width = 4;
    gif.frames[0].height = 2;
    gif.frames[0].indexes = {0, 1, 2, 3, 3, 2, 1, 0};
    test::BmpAnyFixture bmp8;
    bmp8.width = 3;
    bmp8.height = 2;
    bmp8.palette = test::BmpPalette(256);
    bmp8.data = test::PackBmpRows({0, 1, 2, 3, 4, 5}, 3, 2, 8);
    test::BmpAnyFixture rle8 = bmp8;
    rle8.compression = 1;
    // Two encoded rows, bottom row first: 3 pixels of index 9, the end-of-line escape 0, 0, then 3
    // pixels of index 8 and the end-of-bitmap escape 0, 1.
    rle8.data = {3, 9, 0, 0, 3, 8, 0, 1};
    test::BmpAnyFixture bmp32;
    bmp32.width = 3;
    bmp32.height = 2;
    bmp32.bitCount = 32;
    // 3 x 2 pixels of 4 bytes; rows at this depth need no padding.
    bmp32.data = Bytes(24, 0x40);
    return {{"GIF", test::EncodeGif(gif)},
            {"8-bit BMP", test::EncodeBmpAny(bmp8)},
            {"RLE8 BMP", test::EncodeBmpAny(rle8)},
            {"32-bit BMP", test::EncodeBmpAny(bmp32)}};
}

TEST(WindowsReadersTest, FilesOnlyTheWiderSetReadsStayUnreadable) {
    test::TempDir dir;
    for (const auto& [name, file] : WideOnlyFiles()) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(file.empty());
        test::WriteBytes(dir / "in", file);
        Picture picture;
        // Decoding with the wider set first shows that the file is sound, so the refusals below
        // come from the narrower set of readers.
        EXPECT_EQ(DecodeWideFile(dir / "in", picture), ConvertOk);
        RasterImage image;
        EXPECT_EQ(DecodeImageFile(dir / "in", image), ConvertUnreadable);
        EXPECT_EQ(ConvertToJpeg(dir / "in", dir / "out", false, 80, true, 0), ConvertUnreadable);
        EXPECT_EQ(ConvertToPng(dir / "in", dir / "out", 24), ConvertUnreadable);
        EXPECT_EQ(ConvertToBmp(dir / "in", dir / "out"), ConvertUnreadable);
        EXPECT_EQ(ConvertToTiff(dir / "in", dir / "out", false), ConvertUnreadable);
        // The four operations share one target name, so it is looked for after the last of them.
        EXPECT_FALSE(test::Exists(dir / "out"));
    }
}

}  // namespace
}  // namespace varnel
