// AVIF and HEIF pictures in limited (video) range, and alpha items without a size property of
// their own, through varnel-convert's wider set of readers: what libheif leaves as stored is
// expanded to full range as libavif expands it, and such an alpha item is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "codecs/readers/heif_planes.h"
#include "converter/decode.h"
#include "webp_heif_fixtures.h"

namespace varnel {
namespace {

constexpr int kWidth = 19;
constexpr int kHeight = 9;

// Luma in limited range as 8 bits: (v - 16 x 2^(bits-8)) / (219 x 2^(bits-8)) of full range.
int LimitedLuma(unsigned v, int bits) {
    const double scale = std::ldexp(1.0, bits - 8);
    const double unorm = (v - 16 * scale) / (219 * scale);
    return static_cast<int>(std::floor(std::clamp(unorm, 0.0, 1.0) * 255 + 0.5));
}

int FullTo8(unsigned v, int bits) {
    const unsigned full = (1U << bits) - 1;
    return static_cast<int>((v * 255 + full / 2) / full);
}

// Grey samples from black to white and past both ends of limited range.
std::vector<std::uint16_t> GreyRamp(int bits) {
    std::vector<std::uint16_t> samples;
    const int count = kWidth * kHeight;
    for (int i = 0; i < count; ++i) {
        samples.push_back(static_cast<std::uint16_t>(((1 << bits) - 1) * i / (count - 1)));
    }
    return samples;
}

Picture DecodeWide(const test::TempDir& dir, const test::Bytes& file) {
    test::WriteBytes(dir / "in.heif", file);
    Picture picture;
    EXPECT_EQ(DecodeWideFile(dir / "in.heif", picture), ConvertOk);
    return picture;
}

// Monochrome pictures at 8, 10 and 12 bits, as AVIF and HEIC where their encoders take them:
// libheif gives their samples as stored; in limited range they are expanded, in full range only
// brought to 8 bits.
TEST(HeifRangeTest, MonochromeInLimitedRangeIsExpanded) {
    test::TempDir dir;
    for (const int bits : {8, 10, 12}) {
        int encoded = 0;
        for (const bool av1 : {true, false}) {
            for (const bool limited : {true, false}) {
                SCOPED_TRACE(std::to_string(bits) + (av1 ? " bits AVIF" : " bits HEIC") +
                             (limited ? ", limited" : ", full"));
                test::HeifSpec spec;
                spec.av1 = av1;
                spec.width = kWidth;
                spec.height = kHeight;
                spec.bits = bits;
                spec.monochrome = true;
                spec.limitedRange = limited;
                spec.samples = GreyRamp(bits);
                // libheif's AV1 encoder refuses 10-bit monochrome (and leaks on the way).
                const test::Bytes file = av1 && bits == 10 ? test::Bytes() : test::EncodeHeif(spec);
                int storedBits = 0;
                const std::vector<std::uint16_t> luma =
                    file.empty() ? std::vector<std::uint16_t>()
                                 : test::ReferenceHeifPlane(file, false, storedBits);
                // This encoder, or libheif's decoder for its codec, does not take the depth.
                if (luma.empty()) continue;
                ++encoded;
                ASSERT_EQ(luma.size(), std::size_t{kWidth} * kHeight);
                ASSERT_EQ(storedBits, bits);
                const Picture picture = DecodeWide(dir, file);
                ASSERT_EQ(picture.image.bitsPerPixel(), 24);
                const test::Bytes pixels = test::Pixels(picture.image);
                for (std::size_t i = 0; i < luma.size(); ++i) {
                    const int want = limited ? LimitedLuma(luma[i], bits) : FullTo8(luma[i], bits);
                    ASSERT_EQ(
                        (std::array<int, 3>{pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]}),
                        (std::array<int, 3>{want, want, want}))
                        << "pixel " << i << ", stored " << luma[i];
                }
            }
        }
        // libheif's AV1 encoder refuses 10-bit monochrome and its HEVC decoder reads no
        // monochrome HEVC: 10 bits is shown on its samples below and on the public corpus.
        if (bits != 10) {
            EXPECT_GT(encoded, 0) << "no codec took " << bits << "-bit monochrome";
        }
    }
}

// The expansions at their ends and between, at each depth: limited black and below give 0,
// limited white and above full white. libheif's encoders write alpha in full range only, so the
// alpha rule is shown here on its samples.
TEST(HeifRangeTest, LimitedRangeEndsMapToFullRangeEnds) {
    const struct {
        int bits;
        unsigned sample;
        int luma;   // as 8 bits
        int alpha;  // at the sample's own depth
    } cases[] = {
        {8, 0, 0, 0},          {8, 16, 0, 0},   {8, 128, 130, 130},    {8, 235, 255, 255},
        {8, 255, 255, 255},    {10, 64, 0, 0},  {10, 512, 130, 523},   {10, 940, 255, 1023},
        {10, 1023, 255, 1023}, {12, 256, 0, 0}, {12, 2048, 130, 2094}, {12, 3760, 255, 4095},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.sample));
        EXPECT_EQ(LimitedLuma(c.sample, c.bits), c.luma);
        EXPECT_EQ(LimitedLumaTo8(c.sample, c.bits), c.luma);
        EXPECT_EQ(LimitedAlphaToFull(c.sample, c.bits), static_cast<unsigned>(c.alpha));
    }
}

// An alpha item without its own size property, which libheif leaves out, is kept.
TEST(HeifRangeTest, AlphaItemWithoutSizeIsKept) {
    test::TempDir dir;
    test::HeifSpec spec;
    spec.av1 = true;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.alpha = true;
    spec.samples = test::PatternSamples(kWidth, kHeight, 8, true);
    const test::Bytes whole = test::EncodeHeif(spec);
    ASSERT_FALSE(whole.empty());
    const test::Bytes sizeless = test::WithoutAlphaSize(whole);
    ASSERT_FALSE(sizeless.empty());
    int bits = 0;
    EXPECT_TRUE(test::ReferenceHeifPlane(sizeless, true, bits).empty())
        << "libheif attaches no alpha to the picture";
    const Picture withSize = DecodeWide(dir, whole);
    const Picture withoutSize = DecodeWide(dir, sizeless);
    ASSERT_TRUE(withSize.hasAlpha);
    ASSERT_TRUE(withoutSize.hasAlpha);
    EXPECT_EQ(test::Pixels(withoutSize.image), test::Pixels(withSize.image));
}

}  // namespace
}  // namespace varnel
