// Four-component JPEG pictures (CMYK, Adobe's inverted CMYK, YCCK) in varnel-convert's reader
// table, and the windows' reader that still refuses them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "converter/decode.h"
#include "converter/picture.h"
#include "tag_fixtures.h"

namespace varnel::test {
namespace {

// Ink amounts (0 none, 255 full) of the patches, one per 8 x 8 block, left to right.
struct Ink {
    int c, m, y, k;
};
constexpr Ink kPatches[] = {
    {0, 0, 0, 0},   {255, 0, 0, 0},     {0, 255, 0, 0},     {0, 0, 255, 0},
    {0, 0, 0, 255}, {64, 128, 192, 32}, {200, 30, 90, 100}, {10, 240, 120, 60},
};
constexpr int kCount = sizeof kPatches / sizeof kPatches[0];

// The colour printed by ink amounts: each channel the white its ink and black leave, 0..255.
int Channel(int ink, int black) {
    return static_cast<int>(std::lround(255.0 * (1 - ink / 255.0) * (1 - black / 255.0)));
}

struct Case {
    const char* name;
    JpegColours colours;
    bool adobe;  // Adobe's files hold the ink inverted (0 full, 255 none)
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CmykJpeg : public ::testing::TestWithParam<Case> {};

TEST_P(CmykJpeg, DecodesToTheColoursOfItsInk) {
    const Case& c = GetParam();
    const bool inverted = c.adobe || c.colours == JpegColours::Ycck;
    JpegFixture layout;
    layout.width = 8 * kCount;
    layout.height = 8;
    layout.colours = c.colours;
    layout.adobe = c.adobe;
    for (int y = 0; y < layout.height; ++y) {
        for (int x = 0; x < layout.width; ++x) {
            const Ink& ink = kPatches[x / 8];
            for (const int amount : {ink.c, ink.m, ink.y, ink.k}) {
                layout.samples.push_back(
                    static_cast<std::uint8_t>(inverted ? 255 - amount : amount));
            }
        }
    }
    // The profile describes ink, not the RGB made from it: it is not kept; the EXIF block is.
    const Bytes exif = BuildExif({});
    layout.markers = {ExifMarker(exif), IccMarker(SrgbProfile("ink"), 1, 1)};
    TempDir dir;
    WriteBytes(dir / "cmyk.jpg", EncodeJpeg(layout));
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "cmyk.jpg", picture), ConvertOk);
    ASSERT_EQ(picture.image.bitsPerPixel(), 24);
    ASSERT_EQ(picture.image.width(), layout.width);
    // Flat 8 x 8 blocks at quality 100 come back within a few levels of what went in (YCCK also
    // rounds through YCbCr).
    for (int i = 0; i < kCount; ++i) {
        const Ink& ink = kPatches[i];
        const std::uint8_t* pixel = picture.image.Row(4) + (i * 8 + 4) * 3;
        EXPECT_NEAR(pixel[0], Channel(ink.c, ink.k), 3) << "patch " << i;
        EXPECT_NEAR(pixel[1], Channel(ink.m, ink.k), 3) << "patch " << i;
        EXPECT_NEAR(pixel[2], Channel(ink.y, ink.k), 3) << "patch " << i;
    }
    EXPECT_TRUE(picture.metadata.icc.empty());
    EXPECT_EQ(picture.metadata.exif, exif);

    RasterImage windows;
    EXPECT_EQ(DecodeImageFile(dir / "cmyk.jpg", windows), ConvertUnreadable);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CmykJpeg,
                         ::testing::Values(Case{"Cmyk", JpegColours::Cmyk, false},
                                           Case{"AdobeCmyk", JpegColours::Cmyk, true},
                                           Case{"Ycck", JpegColours::Ycck, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel::test
