// WebP through the wider set of readers: every kind of still picture decoded as libwebp's own
// reference decode gives it, the first frame of an animation, the metadata chunks, the header
// probe, and refusals.
#include "codecs/readers/webp_reader.h"

#include <gtest/gtest.h>
#include <webp/demux.h>
#include <webp/mux.h>

#include "codecs/readers/heif_reader.h"
#include "converter/decode.h"
#include "converter/picture_size.h"
#include "exif_fixtures.h"
#include "webp_heif_fixtures.h"

namespace varnel {
namespace {

constexpr int kWidth = 17;
constexpr int kHeight = 11;

struct StillCase {
    const char* name;
    bool lossless;
    bool alpha;
};

class WebpStillTest : public testing::TestWithParam<StillCase> {};

TEST_P(WebpStillTest, DecodesAsLibwebpDoes) {
    const StillCase& c = GetParam();
    test::TempDir dir;
    const test::Bytes webp =
        test::EncodeWebp(test::PatternRgba(kWidth, kHeight), kWidth, kHeight, c.lossless, c.alpha);
    test::WriteBytes(dir / "in.webp", webp);
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "in.webp", picture), ConvertOk);
    EXPECT_EQ(picture.image.width(), kWidth);
    EXPECT_EQ(picture.image.height(), kHeight);
    EXPECT_EQ(picture.hasAlpha, c.alpha);
    const test::Bytes reference = test::ReferenceWebpRgba(webp);
    EXPECT_EQ(test::Pixels(picture.image),
              c.alpha ? test::RgbaToArgb(reference) : test::RgbaToRgb(reference));
    if (c.lossless) {
        const test::Bytes source = test::PatternRgba(kWidth, kHeight);
        EXPECT_EQ(c.alpha ? reference : test::RgbaToRgb(reference),
                  c.alpha ? source : test::RgbaToRgb(source))
            << "the fixture is lossless";
    }
    EXPECT_TRUE(picture.metadata.empty());
    const std::optional<PictureSize> size = ReadPictureSize(dir / "in.webp");
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, static_cast<std::uint32_t>(kWidth));
    EXPECT_EQ(size->height, static_cast<std::uint32_t>(kHeight));
}

INSTANTIATE_TEST_SUITE_P(Kinds, WebpStillTest,
                         testing::Values(StillCase{"LossyOpaque", false, false},
                                         StillCase{"LossyAlpha", false, true},
                                         StillCase{"LosslessOpaque", true, false},
                                         StillCase{"LosslessAlpha", true, true}),
                         [](const testing::TestParamInfo<StillCase>& info) {
                             return std::string(info.param.name);
                         });

// Frame 1 of an animation is the canvas after the first frame alone; an animation's later frames
// never show. The first frame is transparent on its left half, so the canvas has transparency.
TEST(WebpReaderTest, AnimationGivesItsFirstFrameOnTheCanvas) {
    test::Bytes first = test::PatternRgba(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth / 2; ++x) {
            std::fill_n(first.begin() + 4 * (y * kWidth + x), 4, std::uint8_t{0});
        }
        for (int x = kWidth / 2; x < kWidth; ++x) first[4 * (y * kWidth + x) + 3] = 0xFF;
    }
    test::Bytes second(first.size(), 0x80);
    test::TempDir dir;
    test::WriteBytes(dir / "anim.webp", test::EncodeAnimatedWebp({first, second}, kWidth, kHeight));
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "anim.webp", picture), ConvertOk);
    EXPECT_TRUE(picture.hasAlpha);
    EXPECT_EQ(test::Pixels(picture.image), test::RgbaToArgb(first));
    const std::optional<PictureSize> size = ReadPictureSize(dir / "anim.webp");
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, static_cast<std::uint32_t>(kWidth));
}

// An animation whose first frame is the still `frame`, placed at (x, y) on a canvas of width x
// height, followed by the same still at the canvas's corner.
test::Bytes AnimationWithFirstFrameAt(const test::Bytes& frame, int x, int y, int width,
                                      int height) {
    WebPMux* mux = WebPMuxNew();
    const struct { int x, y; } frames[] = {{x, y}, {0, 0}};
    for (const auto& f : frames) {
        WebPMuxFrameInfo info{};
        info.bitstream = {frame.data(), frame.size()};
        info.x_offset = f.x;
        info.y_offset = f.y;
        info.duration = 100;
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_BLEND;
        WebPMuxPushFrame(mux, &info, 1);
    }
    const WebPMuxAnimParams params{0, 0};
    WebPMuxSetAnimationParams(mux, &params);
    WebPMuxSetCanvasSize(mux, width, height);
    WebPData data;
    WebPDataInit(&data);
    test::Bytes bytes;
    if (WebPMuxAssemble(mux, &data) == WEBP_MUX_OK)
        bytes.assign(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPMuxDelete(mux);
    return bytes;
}

// libwebp's animation decoder's first canvas, red-green-blue-alpha; empty when it fails.
test::Bytes ReferenceFirstCanvas(const test::Bytes& animation) {
    const WebPData data{animation.data(), animation.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info{};
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    test::Bytes rgba;
    if (decoder != nullptr && WebPAnimDecoderGetInfo(decoder, &info) &&
        WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
        rgba.assign(canvas, canvas + std::size_t{4} * info.canvas_width * info.canvas_height);
    }
    WebPAnimDecoderDelete(decoder);
    return rgba;
}

// A first frame smaller than the canvas is decoded into its place on a transparent canvas, as
// libwebp's animation decoder composes it, for every kind of frame; the rest of the canvas is
// transparent black.
TEST(WebpReaderTest, FirstFrameAtAnOffsetAsLibwebpComposesIt) {
    const test::Bytes rgba = test::PatternRgba(kWidth, kHeight);
    const struct {
        const char* name;
        bool lossless, alpha;
        int x, y;
    } cases[] = {
        {"lossless with alpha", true, true, 6, 4},
        {"lossy with alpha", false, true, 2, 8},
        {"lossy opaque", false, false, 0, 0},
        {"lossless opaque at the far corner", true, false, 14, 10},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Bytes file =
            AnimationWithFirstFrameAt(test::EncodeWebp(rgba, kWidth, kHeight, c.lossless, c.alpha),
                                      c.x, c.y, kWidth + 14, kHeight + 10);
        ASSERT_FALSE(file.empty());
        const test::Bytes reference = ReferenceFirstCanvas(file);
        ASSERT_FALSE(reference.empty());
        test::WriteBytes(dir / "anim.webp", file);
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "anim.webp", picture), ConvertOk);
        EXPECT_EQ(picture.image.width(), kWidth + 14);
        EXPECT_EQ(picture.image.height(), kHeight + 10);
        EXPECT_TRUE(picture.hasAlpha);
        EXPECT_EQ(test::Pixels(picture.image), test::RgbaToArgb(reference));
    }
}

// An animation's first frame is decoded into the picture itself: the decode takes the picture's
// memory and no canvas besides (libwebp's animation decoder keeps two more of the canvas's size).
// Run in a fresh process, whose peak is its own.
TEST(WebpReaderTest, AnAnimationTakesOnlyItsPicturesMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep memory by their own rules";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kSide = 4096;
    const test::Bytes file = AnimationWithFirstFrameAt(
        test::EncodeWebp(test::PatternRgba(kWidth, kHeight), kWidth, kHeight, true, true), 64, 64,
        kSide, kSide);
    ASSERT_FALSE(file.empty());
    test::TempDir dir;
    test::WriteBytes(dir / "anim.webp", file);
    const std::string path = dir / "anim.webp";
    const auto check = [&path] {
        const long long before = test::ResetPeakMemory();
        if (before < 0) std::exit(3);
        Picture picture;
        if (DecodeWideFile(path, picture) != ConvertOk) std::exit(4);
        const long long grown = test::PeakMemory() - before;
        std::exit(grown <= 4LL * kSide * kSide + (16LL << 20) ? 0 : 1);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

// The chunks are kept as they are; an EXIF chunk that starts with "Exif\0\0" loses that prefix.
TEST(WebpReaderTest, KeepsIccExifAndXmpChunks) {
    PictureMetadata metadata;
    metadata.exif = test::BuildExif({.model = "VarnelCam 7"});
    metadata.icc = test::IccProfile("Varnel test profile");
    metadata.xmp = test::XmpPacket("harbour at dawn");
    const test::Bytes plain =
        test::EncodeWebp(test::PatternRgba(kWidth, kHeight), kWidth, kHeight, true, true);
    test::TempDir dir;
    for (const bool prefix : {false, true}) {
        SCOPED_TRACE(prefix ? "with Exif prefix" : "bare TIFF block");
        test::WriteBytes(dir / "tags.webp", test::AddWebpChunks(plain, metadata, prefix));
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "tags.webp", picture), ConvertOk);
        EXPECT_EQ(picture.metadata.exif, metadata.exif);
        EXPECT_EQ(picture.metadata.icc, metadata.icc);
        EXPECT_EQ(picture.metadata.xmp, metadata.xmp);
        EXPECT_TRUE(picture.hasAlpha);
    }
}

// Broken files are refused, whichever part is broken; a canvas beyond the pixel limit is refused
// before its pixels are taken.
TEST(WebpReaderTest, RefusesBrokenFiles) {
    const test::Bytes good =
        test::EncodeWebp(test::PatternRgba(kWidth, kHeight), kWidth, kHeight, false, true);
    test::Bytes truncated(good.begin(),
                          good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    // An extended header (VP8X) claiming a canvas of 2^24 x 2^24 over the real picture.
    test::Bytes huge = {'R', 'I', 'F', 'F', 0, 0,    0, 0, 'W', 'E',  'B',  'P',  'V',  'P',  '8',
                        'X', 10,  0,   0,   0, 0x10, 0, 0, 0,   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    huge.insert(huge.end(), good.begin() + 12, good.end());
    const std::uint32_t riff = static_cast<std::uint32_t>(huge.size() - 8);
    for (int i = 0; i < 4; ++i) huge[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    test::TempDir dir;
    for (const auto& [name, bytes] :
         {std::pair{"truncated", truncated}, std::pair{"huge", huge},
          std::pair{"header only", test::Bytes(good.begin(), good.begin() + 12)}}) {
        SCOPED_TRACE(name);
        test::WriteBytes(dir / "bad.webp", bytes);
        Picture picture;
        EXPECT_EQ(DecodeWideFile(dir / "bad.webp", picture), ConvertUnreadable);
        EXPECT_TRUE(picture.image.empty());
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// Files that share a container with WebP or HEIF but hold something else are not taken by
// either reader and given no size: a RIFF WAVE sound and an MP4 video.
TEST(WebpHeifRecognitionTest, OtherRiffAndIsoMediaFilesAreNotTaken) {
    const test::Bytes wave = {'R',  'I',  'F', 'F', 36,   0,    0, 0, 'W', 'A', 'V', 'E',
                              'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                              0x44, 0xAC, 0,   0,   0x88, 0x58, 1, 0, 2,   0,   16,  0};
    const test::Bytes mp4 = {0,   0,   0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o',
                             'm', 0,   0, 2,  0,   'i', 's', 'o', 'm', 'm', 'p',
                             '4', '1', 0, 0,  0,   8,   'f', 'r', 'e', 'e'};
    test::TempDir dir;
    for (const test::Bytes& bytes : {wave, mp4}) {
        test::WriteBytes(dir / "other", bytes);
        RasterImage image;
        WebpReader webp;
        HeifReader heif;
        EXPECT_FALSE(webp.Recognise(dir / "other", image));
        EXPECT_FALSE(heif.Recognise(dir / "other", image));
        EXPECT_FALSE(ReadPictureSize(dir / "other").has_value());
    }
}

}  // namespace
}  // namespace varnel
