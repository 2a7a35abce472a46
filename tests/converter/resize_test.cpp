// Resizing: the requests --resize and --long-edge accept, the sizes they give, the Lanczos-3
// resampler and the JPEG reader's reduced decode for a resize.
#include "converter/resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "converter/converter.h"
#include "converter/decode.h"
#include "converter/picture.h"
#include "fixtures.h"

namespace varnel {
namespace {

// A 0 in width, height or percent means that part was not asked for: x600 leaves the width free.
struct SpecCase {
    const char* text;
    bool ok;
    int width = 0;
    int height = 0;
    int percent = 0;
};

// The largest side accepted is 1000000. 4294967297 is 2^32 + 1 and would pass as 1 if it were cut
// to 32 bits, so the range has to be checked before the number is narrowed.
TEST(ResizeTest, ParsesSizesOneSideAndPercentAndRefusesTheRest) {
    const SpecCase cases[] = {
        {"800x600", true, 800, 600, 0},
        {"800X600", true, 800, 600, 0},
        {"800", true, 800, 0, 0},
        {"x600", true, 0, 600, 0},
        {"50%", true, 0, 0, 50},
        {"250%", true, 0, 0, 250},
        {"1000000x1", true, 1000000, 1, 0},
        {"", false},
        {"0x0", false},
        {"0", false},
        {"0x600", false},
        {"800x0", false},
        {"x0", false},
        {"0%", false},
        {"-800", false},
        {"800x-600", false},
        {"+800", false},
        {"800x", false},
        {"x", false},
        {"%", false},
        {"50%%", false},
        {"x50%", false},
        {"1e3", false},
        {" 800", false},
        {"800 ", false},
        {"800x600x400", false},
        {"1000001", false},
        {"99999999999999999999", false},
        {"4294967297x1", false},
        {"abc", false},
    };
    for (const SpecCase& c : cases) {
        ResizeSpec spec;
        // Neither 7 nor 9 is a value these texts ask for, so a write that should not happen is
        // noticed.
        spec.width = 7;  // what a failed parse must leave alone
        spec.longEdge = 9;
        EXPECT_EQ(ParseResizeSpec(c.text, spec), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(spec.width, c.width) << c.text;
            // A good parse also clears what it does not set: after x600 the width is 0, no longer
            // 7.
            EXPECT_EQ(spec.height, c.height) << c.text;
            EXPECT_EQ(spec.percent, c.percent) << c.text;
        } else {
            EXPECT_EQ(spec.width, 7) << c.text;
        }
        // longEdge belongs to the other option, so parsing a --resize value must keep it whether
        // the text is accepted or not.
        EXPECT_EQ(spec.longEdge, 9) << c.text;
    }
}

struct SizeCase {
    ResizeSpec spec;
    int width;
    int height;
    int wantWidth;
    int wantHeight;
};

// A side of 0 is left free and follows from the proportions of the picture.
ResizeSpec Box(int width, int height, bool enlarge = false) {
    ResizeSpec spec;
    spec.width = width;
    spec.height = height;
    spec.enlarge = enlarge;
    return spec;
}
ResizeSpec Percent(int percent, bool enlarge = false) {
    ResizeSpec spec;
    spec.percent = percent;
    spec.enlarge = enlarge;
    return spec;
}
// Limits whichever side is longer: 1600 turns 4000 x 3000 into 1600 x 1200, and 3000 x 4000 into
// 1200 x 1600.
ResizeSpec LongEdge(int edge, bool enlarge = false) {
    ResizeSpec spec;
    spec.longEdge = edge;
    spec.enlarge = enlarge;
    return spec;
}

TEST(ResizeTest, SizesFitTheRequestKeepProportionsAndEnlargeOnlyWhenAsked) {
    // On 4000 x 3000, 50% alone would give 2000 x 1500; the long edge of 1000 is tighter and gives
    // 1000 x 750.
    ResizeSpec both = Percent(50);
    both.longEdge = 1000;
    const SizeCase cases[] = {
        {Box(800, 600), 4000, 3000, 800, 600},
        {Box(800, 600), 3000, 4000, 450, 600},
        {Box(800, 800), 4000, 3000, 800, 600},
        {Box(800, 0), 4000, 3000, 800, 600},
        {Box(0, 600), 4000, 3000, 800, 600},
        {Box(150, 100), 401, 263, 150, 98},  // 98.4 rounds down
        {Box(0, 40), 401, 263, 61, 40},      // 60.99 rounds up
        {Percent(50), 401, 263, 201, 132},   // halves round up
        {Percent(77), 401, 263, 309, 203},
        {LongEdge(1600), 4000, 3000, 1600, 1200},
        {LongEdge(1600), 3000, 4000, 1200, 1600},
        {both, 4000, 3000, 1000, 750},  // the smaller of the two applies
        {Box(10, 10), 1000, 1, 10, 1},  // never below one pixel
        {Percent(1), 50, 50, 1, 1},
        // Not enlarged unless asked.
        {Box(800, 600), 400, 300, 400, 300},
        {Box(800, 100), 400, 300, 133, 100},
        {Percent(200), 401, 263, 401, 263},
        {LongEdge(1000), 401, 263, 401, 263},
        {Box(800, 600, true), 400, 300, 800, 600},
        {Percent(200, true), 401, 263, 802, 526},
        {LongEdge(1000, true), 401, 263, 1000, 656},
        {LongEdge(2147483647, true), 65536, 1, 2147483647, 32768},
        {ResizeSpec{}, 401, 263, 401, 263},
    };
    // Half of 401 x 263 is 200.5 x 131.5 and becomes 201 x 132. Box(800, 100) on 400 x 300 still
    // shrinks to 133 x 100, since only the scale as a whole is kept from growing. The case with
    // 2147483647 gives 32768 for the short side and goes wrong if the product is formed in 32
    // bits.
    for (const SizeCase& c : cases) {
        const ResizedSize size = ResizedSizeOf(c.spec, c.width, c.height);
        EXPECT_EQ(size.width, c.wantWidth) << c.width << "x" << c.height << " to " << c.wantWidth;
        EXPECT_EQ(size.height, c.wantHeight) << c.width << "x" << c.height << " to " << c.wantWidth;
    }
}

Picture MakePicture(int width, int height, int bitsPerPixel, const test::Bytes& pixels,
                    bool hasAlpha = false) {
    Picture picture;
    picture.image = test::MakeImage(width, height, bitsPerPixel, pixels);
    picture.hasAlpha = hasAlpha;
    return picture;
}

// The bytes of pixel are in the order of the image, so a 32-bit pixel starts with its alpha.
test::Bytes Flat(int width, int height, std::initializer_list<std::uint8_t> pixel) {
    test::Bytes bytes;
    for (int i = 0; i < width * height; ++i) bytes.insert(bytes.end(), pixel);
    return bytes;
}

// In a flat picture the weighted mean of any neighbours is the colour itself. The comparison is
// exact, so filter weights that do not add up to one after rounding show as a level too many or
// too few.
TEST(ResizeTest, AFlatPictureStaysExactlyFlatAtEveryDepthAndSize) {
    struct Depth {
        int bits;
        std::initializer_list<std::uint8_t> pixel;
        bool alpha;
    };
    // The pixel with alpha 128 and red 250 has a colour value above its alpha: colours are stored
    // unmultiplied, and weighting them by alpha and dividing again must return the same number.
    const Depth depths[] = {{8, {77}, false},
                            {24, {13, 200, 255}, false},
                            {32, {128, 250, 3, 99}, true},
                            {32, {255, 0, 255, 1}, true}};
    // From a single pixel, through the source's own size of 99 x 61, to an enlargement.
    const int sizes[][2] = {{1, 1}, {7, 5}, {40, 25}, {99, 61}, {250, 170}};
    for (const Depth& d : depths) {
        for (const auto& size : sizes) {
            // ResamplePicture replaces the image it is given, so each size starts from a new
            // picture.
            Picture picture = MakePicture(99, 61, d.bits, Flat(99, 61, d.pixel), d.alpha);
            ASSERT_TRUE(ResamplePicture(picture, size[0], size[1]));
            ASSERT_EQ(picture.image.width(), size[0]);
            ASSERT_EQ(picture.image.height(), size[1]);
            ASSERT_EQ(picture.image.bitsPerPixel(), d.bits);
            EXPECT_EQ(test::Pixels(picture.image), Flat(size[0], size[1], d.pixel))
                << d.bits << " bits to " << size[0] << "x" << size[1];
        }
    }
}

// Black left of the middle, white right of it (or above and below): the filter rings at the
// edge, and what rings beyond black or white is clamped, never wrapped round.
TEST(ResizeTest, ABlackAndWhiteEdgeKeepsItsSidesAndItsRange) {
    const int sizes[][2] = {{30, 30}, {17, 23}, {150, 150}};
    for (const bool across : {true, false}) {
        test::Bytes grey(60 * 60);
        for (int y = 0; y < 60; ++y) {
            // The edge runs between pixels 29 and 30, exactly in the middle of 60.
            for (int x = 0; x < 60; ++x) grey[y * 60 + x] = (across ? x : y) < 30 ? 0 : 255;
        }
        for (const auto& size : sizes) {
            Picture picture = MakePicture(60, 60, 8, grey);
            ASSERT_TRUE(ResamplePicture(picture, size[0], size[1]));
            const int side = across ? size[0] : size[1];
            for (int y = 0; y < size[1]; ++y) {
                for (int x = 0; x < size[0]; ++x) {
                    const int at = across ? x : y;
                    const int value = picture.image.Row(y)[x];
                    // Output pixel centres left of the edge are darker than the middle; far from
                    // the edge the sides are exactly black and white.
                    if (2 * at + 1 == side) continue;  // on the edge itself
                    // The centre of pixel at is at + 0.5 and the edge lies at side / 2; doubling
                    // both keeps the comparison in whole numbers. With 30 pixels, 14 gives 29 and
                    // is black, 15 gives 31 and is white. With 17, pixel 8 lies on the edge and is
                    // skipped.
                    const int wanted = 2 * at + 1 < side ? 0 : 255;
                    // A tenth of the side at each end, rounded down: 15 pixels of 150, 1 of 17.
                    const bool far = at < side / 10 || at >= side - side / 10;
                    if (far) {
                        EXPECT_EQ(value, wanted) << at << " of " << side;
                    } else {
                        // Near the edge a pixel only has to stay on its own side of the middle. A
                        // value slightly below 0 that wrapped round to about 250 would fail here.
                        EXPECT_LT(std::abs(value - wanted), 128) << at << " of " << side;
                    }
                }
            }
        }
    }
}

// Left half fully transparent red, right half opaque blue: red must not bleed into any pixel
// that is not transparent.
TEST(ResizeTest, TransparentColoursDoNotBleedIntoVisiblePixels) {
    test::Bytes argb;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Alpha comes first: the left half is 0, 255, 0, 0 and the right half 255, 0, 0, 255.
            argb.insert(argb.end(), {x < 20 ? std::uint8_t{0} : std::uint8_t{255},
                                     x < 20 ? std::uint8_t{255} : std::uint8_t{0}, 0,
                                     x < 20 ? std::uint8_t{0} : std::uint8_t{255}});
        }
    }
    // One size halves the picture exactly, 13 and 33 make filters straddle the boundary at uneven
    // places, and 90 enlarges.
    for (const int width : {13, 20, 33, 90}) {
        Picture picture = MakePicture(40, 40, 32, argb, true);
        ASSERT_TRUE(ResamplePicture(picture, width, width));
        int seen = 0;
        for (int y = 0; y < width; ++y) {
            const std::uint8_t* row = picture.image.Row(y);
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = row + 4 * x;
                // A fully transparent pixel shows no colour, so its colour bytes are not tested.
                if (p[0] == 0) continue;
                ++seen;
                EXPECT_EQ(p[1], 0) << "red bled into " << x << "," << y << " alpha " << int(p[0]);
                // Blue must stay at 255 even where alpha is partial: only alpha fades at the
                // boundary, the colour does not darken.
                EXPECT_EQ(p[3], 255) << x << "," << y;
            }
        }
        // About half of the pixels must be visible, less one column for the boundary: at least 84
        // - 13 = 71 at width 13. Without this an entirely transparent result would pass.
        EXPECT_GE(seen, width * width / 2 - width);
    }
}

// A picture wider than one stripe of columns is resampled stripe by stripe: halving a pattern
// that repeats every 10 columns gives, away from the sides, a row that repeats every 5 columns,
// across the stripes' borders too.
TEST(ResizeTest, StripesOfAWidePictureJoinWithoutASeam) {
    constexpr int kWidth = 400000;
    for (const int bits : {24, 32}) {
        const int bytes = bits / 8;
        test::Bytes pixels(static_cast<std::size_t>(kWidth) * 2 * bytes);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::size_t x = (i / bytes) % kWidth;
            pixels[i] = static_cast<std::uint8_t>((x % 10) * 23 + (i % bytes) * 50 + 5);
        }
        Picture picture = MakePicture(kWidth, 2, bits, pixels, bits == 32);
        ASSERT_TRUE(ResamplePicture(picture, kWidth / 2, 1));
        const std::uint8_t* row = picture.image.Row(0);
        int seams = 0;
        for (int x = 10; x + 5 < kWidth / 2 - 10; ++x) {
            if (std::memcmp(row + x * bytes, row + (x + 5) * bytes, bytes) != 0) ++seams;
        }
        EXPECT_EQ(seams, 0) << bits << " bits";
    }
}

// Resizing a thin picture takes the result's memory and a few rows of scratch: the filters'
// tables and sums follow a stripe of columns and the windows are made as they are needed, so
// none grows with the long side (a 2^24 x 1 picture once took 25 bytes a pixel of tables). Each
// case runs in a fresh process, whose peak is its own.
TEST(ResizeTest, ThinPicturesResizeWithinTheResultsMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep memory by their own rules";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct ThinCase {
        int width, height, bits, newWidth, newHeight;
    };
    const ThinCase cases[] = {
        {1 << 24, 1, 24, 1 << 23, 1},
        {1, 1 << 24, 24, 1, 1 << 23},
        {1 << 23, 2, 32, 1 << 22, 1},
        {1 << 24, 1, 8, 1000, 1},
    };
    for (const ThinCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.bits);
        const auto check = [&c] {
            Picture picture;
            if (!picture.image.Allocate(c.width, c.height, c.bits, 0)) std::exit(2);
            for (int y = 0; y < c.height; ++y) {
                std::memset(picture.image.Row(y), 0x5A, picture.image.rowBytes());
            }
            picture.hasAlpha = c.bits == 32;
            const long long before = test::ResetPeakMemory();
            if (before < 0) std::exit(3);
            if (!ResamplePicture(picture, c.newWidth, c.newHeight)) std::exit(4);
            const long long grown = test::PeakMemory() - before;
            const long long result = 1LL * c.newWidth * c.newHeight * (c.bits / 8);
            std::exit(grown <= result + (16LL << 20) ? 0 : 1);
        };
        EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
    }
}

// Mixing palette indexes would give unrelated colours, so the entries are looked up first. Every
// pixel here is index 1, and the result holds its colour 200, 100, 50 directly.
TEST(ResizeTest, PalettePicturesBecomeColourPictures) {
    Picture picture;
    picture.image = test::MakeImage(10, 10, 8, test::Bytes(100, 1), {{1, 2, 3}, {200, 100, 50}});
    ASSERT_TRUE(ResamplePicture(picture, 4, 3));
    EXPECT_EQ(picture.image.bitsPerPixel(), 24);
    EXPECT_EQ(picture.image.paletteCount(), 0);
    EXPECT_EQ(test::Pixels(picture.image), Flat(4, 3, {200, 100, 50}));
}

TEST(ResizeTest, ARefusedSizeLeavesThePictureAlone) {
    Picture picture = MakePicture(4, 4, 24, Flat(4, 4, {1, 2, 3}));
    EXPECT_FALSE(ResamplePicture(picture, 0, 5));
    // 2^20 x 2^20 is 2^40 pixels. The refusal has to come before the picture is touched, as the
    // checks below expect the old size and pixels.
    EXPECT_FALSE(ResamplePicture(picture, 1 << 20, 1 << 20));
    EXPECT_EQ(picture.image.width(), 4);
    EXPECT_EQ(test::Pixels(picture.image), Flat(4, 4, {1, 2, 3}));
}

// A JPEG told the least size its caller needs decodes at the largest libjpeg scale whose
// picture still covers that size on both sides.
TEST(ResizeTest, JpegDecodesAtTheLargestScaleThatCoversTheNeededSize) {
    test::TempDir dir;
    test::BmpFixture bmp;
    // Sizes one above a multiple of 8 show that scaled sizes round up: 1601 x 1201 gives 201 x 151
    // at 1/8, 401 x 301 at 1/4 and 801 x 601 at 1/2.
    bmp.width = 1601;
    bmp.height = 1201;
    bmp.rgb = test::PatternRgb(bmp.width, bmp.height);
    test::WriteBytes(dir / "p.bmp", test::EncodeBmp(bmp));
    ASSERT_EQ(ConvertToJpeg(dir / "p.bmp", dir / "p.jpg", false, 90, true, 0), ConvertOk);
    struct Case {
        int leastWidth;
        int leastHeight;
        int width;
        int height;
    };
    // A width of 201 still fits 1/8, while 202 needs 1/4 even with a height of 1, since both sides
    // must be covered. 3000 x 3000 is more than the file has and gives the whole picture, not an
    // enlarged one.
    const Case cases[] = {
        {200, 150, 201, 151},     {201, 151, 201, 151},   {202, 1, 401, 301},
        {1, 152, 401, 301},       {401, 301, 401, 301},   {402, 300, 801, 601},
        {801, 601, 801, 601},     {802, 601, 1601, 1201}, {3000, 3000, 1601, 1201},
        {1601, 1201, 1601, 1201},
    };
    for (const Case& c : cases) {
        // Start at 0 so that a callback that is never called fails the checks on the full size.
        int fullWidth = 0;
        int fullHeight = 0;
        DecodeHint hint;
        // The reader calls this with the full size and gets back the least size it must deliver,
        // so it has to happen before the scale is chosen.
        hint.least = [&](int width, int height, int& leastWidth, int& leastHeight) {
            fullWidth = width;
            fullHeight = height;
            leastWidth = c.leastWidth;
            leastHeight = c.leastHeight;
        };
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "p.jpg", picture, hint), ConvertOk);
        EXPECT_EQ(fullWidth, 1601);
        EXPECT_EQ(fullHeight, 1201);
        EXPECT_EQ(picture.image.width(), c.width) << c.leastWidth << "x" << c.leastHeight;
        EXPECT_EQ(picture.image.height(), c.height) << c.leastWidth << "x" << c.leastHeight;
    }
    // Without a hint the picture is decoded in full.
    Picture whole;
    ASSERT_EQ(DecodeWideFile(dir / "p.jpg", whole), ConvertOk);
    EXPECT_EQ(whole.image.width(), 1601);
}

}  // namespace
}  // namespace varnel
