// The size probe that batch estimates and --dry-run use gives, for the files only the wider
// readers take, the size they decode to.
#include <gtest/gtest.h>

#include "converter/decode.h"
#include "converter/picture_size.h"
#include "fixtures.h"
#include "wide_fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

// The expected size is taken from the decoded picture and not from the fixture, so the test fails
// as soon as the probe and the decoder disagree.
TEST(WidePictureSizeTest, ProbeAgreesWithTheWiderReaders) {
    test::TempDir dir;
    test::BmpAnyFixture bmp;
    bmp.width = 13;
    bmp.height = 6;
    bmp.bitCount = 1;
    bmp.palette = test::BmpPalette(2);
    // 13 x 6 = 78 samples, all index 1.
    bmp.data = test::PackBmpRows(std::vector<std::uint32_t>(78, 1), 13, 6, 1);
    test::BmpAnyFixture topDown = bmp;
    // A top-down BMP stores its height as a negative number, yet the probe must report the same 6
    // rows as the decoder.
    topDown.topDown = true;
    test::BmpAnyFixture os2 = bmp;
    // The 12-byte header has 16-bit size fields, and its palette entries are 3 bytes long.
    os2.headerSize = 12;
    os2.palette = test::BmpPalette(2, true);
    test::BmpAnyFixture rle = bmp;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette = test::BmpPalette(256);
    // The escape 0, 1 ends the bitmap at once, so no run gives a pixel and the size comes from the
    // header alone.
    rle.data = {0, 1};
    test::GifFixture gif;
    gif.width = 11;
    gif.height = 9;
    gif.globalColours = Bytes(6, 0);
    gif.frames.resize(1);
    // The frame keeps its default 1 x 1 size on an 11 x 9 screen, so a probe that read the frame's
    // size would be caught.
    gif.frames[0].indexes = {1};
    const std::pair<const char*, Bytes> files[] = {
        {"1-bit", test::EncodeBmpAny(bmp)}, {"top-down", test::EncodeBmpAny(topDown)},
        {"OS/2", test::EncodeBmpAny(os2)},  {"RLE8", test::EncodeBmpAny(rle)},
        {"GIF", test::EncodeGif(gif)},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        test::WriteBytes(dir / "in", file);
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "in", picture), ConvertOk);
        const std::optional<PictureSize> size = ReadPictureSize(dir / "in");
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, static_cast<std::uint32_t>(picture.image.width()));
        EXPECT_EQ(size->height, static_cast<std::uint32_t>(picture.image.height()));
    }
}

}  // namespace
}  // namespace varnel
