// --to-srgb: pixels brought from the source's ICC profile to sRGB as lcms2 itself converts them,
// the profile then dropped; without the option no profile changes a pixel.
#include "pixels/to_srgb.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>

#include "converter/convert_picture.h"
#include "converter/decode.h"
#include "converter/picture.h"
#include "tag_fixtures.h"

namespace varnel::test {
namespace {

// lcms2's own perceptual transform of pixels in the given formats, from a profile to sRGB.
Bytes LcmsToSrgb(const Bytes& icc, const Bytes& pixels, cmsUInt32Number inFormat,
                 cmsUInt32Number outFormat, std::size_t count, cmsUInt32Number flags = 0) {
    cmsHPROFILE source =
        cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, inFormat, srgb, outFormat, INTENT_PERCEPTUAL, flags);
    const std::size_t outBytes = T_CHANNELS(outFormat) + T_EXTRA(outFormat);
    Bytes out(count * outBytes);
    cmsDoTransform(transform, pixels.data(), out.data(), static_cast<cmsUInt32Number>(count));
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return out;
}

class ToSrgb : public ::testing::Test {
  protected:
    // A photo with the given profile, and its pixels as decoded.
    void WritePhoto(const Bytes& icc) {
        JpegFixture layout;
        layout.width = 24;
        layout.height = 10;
        layout.samples = PatternRgb(layout.width, layout.height);
        layout.markers = {IccMarker(icc, 1, 1)};
        WriteBytes(dir_ / "photo.jpg", EncodeJpeg(layout));
        Picture decoded;
        ASSERT_EQ(DecodeWideFile(dir_ / "photo.jpg", decoded), ConvertOk);
        stored_ = Pixels(decoded.image);
    }
    Picture Converted(bool toSrgb, OutputFormat format = OutputFormat::Png) {
        ConversionSettings settings;
        settings.format = format;
        settings.keepMetadata = true;
        settings.toSrgb = toSrgb;
        const std::string out = dir_ / (format == OutputFormat::Png ? "out.png" : "out.jpg");
        EXPECT_EQ(ConvertPicture(dir_ / "photo.jpg", out, settings), ConvertOk);
        Picture written;
        EXPECT_EQ(DecodeWideFile(out, written), ConvertOk);
        return written;
    }
    TempDir dir_;
    Bytes stored_;
};

TEST_F(ToSrgb, WideGamutPhotoIsConvertedAsLcmsDoesAndLosesItsProfile) {
    const Bytes wide = WideRgbProfile("Varnel wide profile");
    WritePhoto(wide);
    const Picture written = Converted(true);
    const Bytes expected = LcmsToSrgb(wide, stored_, TYPE_RGB_8, TYPE_RGB_8, stored_.size() / 3);
    ASSERT_NE(expected, stored_);
    EXPECT_EQ(Pixels(written.image), expected);
    EXPECT_TRUE(written.metadata.icc.empty());
}

TEST_F(ToSrgb, WithoutTheOptionPixelsAndProfileStay) {
    const Bytes wide = WideRgbProfile("Varnel wide profile");
    WritePhoto(wide);
    const Picture written = Converted(false);
    EXPECT_EQ(Pixels(written.image), stored_);
    EXPECT_EQ(written.metadata.icc, wide);
}

// A profile lcms2 cannot read is set aside: pixels as stored, no profile written.
TEST_F(ToSrgb, UnreadableProfileIsDroppedAndPixelsStay) {
    Bytes broken(300, 0x5A);
    std::memcpy(broken.data() + 16, "RGB ", 4);
    WritePhoto(broken);
    EXPECT_EQ(Pixels(Converted(true).image), stored_);
    // JPEG would hold any profile: it is the conversion that left this one out.
    EXPECT_TRUE(Converted(true, OutputFormat::Jpeg).metadata.icc.empty());
}

TEST(ToSrgbPixels, AlphaIsKeptAndColoursConverted) {
    const Bytes wide = WideRgbProfile("Varnel wide profile");
    Bytes argb;
    for (int i = 0; i < 64; ++i) {
        argb.insert(argb.end(), {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(i * 3),
                                 static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i)});
    }
    Picture picture;
    picture.image = MakeImage(8, 8, 32, argb);
    picture.hasAlpha = true;
    picture.metadata.icc = wide;
    ASSERT_TRUE(ConvertToSrgb(picture));
    Bytes rgb;
    for (std::size_t i = 0; i < argb.size(); i += 4)
        rgb.insert(rgb.end(), &argb[i + 1], &argb[i + 4]);
    const Bytes expected = LcmsToSrgb(wide, rgb, TYPE_RGB_8, TYPE_RGB_8, 64);
    const Bytes out = Pixels(picture.image);
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(out[i * 4], argb[i * 4]) << "alpha of pixel " << i;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out[i * 4 + 1 + c], expected[i * 3 + c]) << i;
    }
    EXPECT_TRUE(picture.metadata.icc.empty());
}

// A grey picture stays grey, at the level sRGB gives its grey.
TEST(ToSrgbPixels, GreyPictureWithGreyProfile) {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE linear = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(linear, nullptr, &size);
    Bytes icc(size);
    cmsSaveProfileToMem(linear, icc.data(), &size);
    cmsCloseProfile(linear);

    Bytes levels(256);
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<std::uint8_t>(i);
    Picture picture;
    picture.image = MakeImage(16, 16, 8, levels);
    picture.metadata.icc = icc;
    ASSERT_TRUE(ConvertToSrgb(picture));
    ASSERT_EQ(picture.image.bitsPerPixel(), 8);
    const Bytes asRgb = LcmsToSrgb(icc, levels, TYPE_GRAY_8, TYPE_RGB_8, 256);
    const Bytes out = Pixels(picture.image);
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(out[i], asRgb[i * 3 + 1], 1) << "level " << i;
    EXPECT_GT(out[64], 64 + 40);  // linear light is lifted a long way by sRGB's curve
    EXPECT_TRUE(picture.metadata.icc.empty());
}

}  // namespace
}  // namespace varnel::test
