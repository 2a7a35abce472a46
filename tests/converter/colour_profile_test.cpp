// Colour through profiles in varnel-convert: CMYK JPEG and TIFF pictures through their own CMYK
// profile (against lcms2's own jpgicc and tificc where installed), broken profiles left out of
// every output and not applied, and HEIF/AVIF colour signalled by code points.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "converter/convert_picture.h"
#include "converter/decode.h"
#include "fixtures.h"
#include "tag_fixtures.h"
#include "webp_heif_fixtures.h"

namespace varnel::test {
namespace {

// Ink amounts of one patch, 0 for none and 255 for full, in the order in which lcms2's TYPE_CMYK_8
// reads them.
struct Ink {
    int c, m, y, k;
};
// One 8 x 8 patch each, left to right.
constexpr Ink kPatches[] = {
    {0, 0, 0, 0},   {255, 0, 0, 0},     {0, 255, 0, 0},     {0, 0, 255, 0},
    {0, 0, 0, 255}, {64, 128, 192, 32}, {200, 30, 90, 100}, {10, 240, 120, 60},
};
// Eight patches, so the pictures built from them are 64 pixels wide and 8 high.
constexpr int kCount = sizeof kPatches / sizeof kPatches[0];

// Lab of ink amounts for a made-up press whose inks are far from the pure colours of the fixed
// formula: a conversion through the profile shows.
int PressLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    // lcms2 hands over each ink as 0..65535. Bare paper comes out at lightness 92 + 4 = 96 without
    // tint, and full black alone at 92 * 0.2 + 4 = 22.4, whereas the fixed formula makes that
    // black a plain 0.
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    cmsCIELab lab;
    lab.L = 92 * (1 - 0.8 * k) * (1 - 0.35 * c) * (1 - 0.45 * m) * (1 - 0.1 * y) + 4;
    lab.a = (70 * m - 35 * c - 10 * y) * (1 - k);
    lab.b = (75 * y - 45 * c - 20 * m) * (1 - k);
    cmsFloat2LabEncoded(out, &lab);
    // Nonzero tells lcms2 to go on sampling; 0 would stop it and leave the table unfinished.
    return 1;
}

// Builds the press profile in memory with a table in one direction only, from ink to Lab. That is
// all a profile needs to serve as the source of a conversion.
Bytes CmykPressProfile() {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    // Nine grid points for each of four inks make 9 * 9 * 9 * 9 = 6561 entries of three values.
    // The table starts without values; the sampling call fills it from PressLab.
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, PressLab, nullptr, 0);
    // From here on the pipeline owns the table, so freeing the pipeline frees both. The tag keeps
    // its own copy, which is why the pipeline can go before the profile is saved.
    cmsPipelineInsertStage(lut, cmsAT_BEGIN, table);
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "Varnel test press");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    // Called twice: without a buffer it only reports the size, and the second call then fills a
    // buffer of that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// What lcms2 makes of each patch's ink through the profile, red, green, blue.
std::vector<std::uint8_t> ThroughProfile(const Bytes& icc) {
    // An empty profile gives an empty result, which ExpectNear reports as a difference in size.
    if (icc.empty()) return {};
    cmsHPROFILE source =
        cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // The perceptual intent reads the AToB0 table, the one CmykPressProfile writes. The TIFF test
    // compares with this result at a tolerance of 0, so intent and flags have to match what the
    // converter uses.
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    std::vector<std::uint8_t> ink, rgb(3 * kCount);
    for (const Ink& p : kPatches) {
        for (const int amount : {p.c, p.m, p.y, p.k})
            ink.push_back(static_cast<std::uint8_t>(amount));
    }
    // The last argument counts pixels, not bytes: 8 pixels are 32 bytes of ink in and 24 bytes of
    // colour out.
    cmsDoTransform(transform, ink.data(), rgb.data(), kCount);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return rgb;
}

// The fixed formula's colour of a patch's channel.
int Formula(int ink, int black) {
    // Ink 64 under black 32 leaves 255 * (191 / 255) * (223 / 255), rounded 167.
    return static_cast<int>(std::lround(255.0 * (1 - ink / 255.0) * (1 - black / 255.0)));
}

// The centre of each patch of a decoded picture, red, green, blue.
std::vector<std::uint8_t> PatchCentres(const std::string& path) {
    Picture picture;
    EXPECT_EQ(DecodeWideFile(path, picture), ConvertOk) << path;
    std::vector<std::uint8_t> rgb;
    // Returning early keeps the pixel arithmetic below inside the row. The caller then fails on
    // the number of values instead of reading wrong memory.
    if (picture.image.bitsPerPixel() != 24 || picture.image.width() != 8 * kCount) return rgb;
    for (int i = 0; i < kCount; ++i) {
        // Row 4, column 4 of the patch, at three bytes a pixel: patch 1 is read at column 12, byte
        // 36. Each patch is a JPEG block of its own, so its neighbours do not bleed into it.
        const std::uint8_t* pixel = picture.image.Row(4) + (i * 8 + 4) * 3;
        rgb.insert(rgb.end(), pixel, pixel + 3);
    }
    return rgb;
}

void ExpectNear(const std::vector<std::uint8_t>& ours, const std::vector<std::uint8_t>& expected,
                int levels, const std::string& against) {
    // A failed ASSERT leaves this function only; the calling test goes on. The check has to come
    // first, since the loop indexes both vectors by the size of one.
    ASSERT_EQ(ours.size(), expected.size()) << against;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(ours[i], expected[i], levels) << against << ", patch " << i / 3;
    }
}

// Asks the shell whether the tool is on the path; its output is thrown away and only the exit
// status counts.
bool Installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct CmykCase {
    const char* name;
    bool adobe;  // Adobe's files hold the ink inverted
};

// GoogleTest finds this overload by the type's namespace and prints the case's name in place of
// its raw bytes.
void PrintTo(const CmykCase& c, std::ostream* os) {
    *os << c.name;
}

class CmykJpegProfile : public ::testing::TestWithParam<CmykCase> {};

// Compares the decoded patches with lcms2 called directly and, where jpgicc is installed, with the
// file that tool makes. Both checks allow 3 levels, because the ink itself has been through JPEG.
TEST_P(CmykJpegProfile, ConvertsThroughItsProfileAsJpgiccDoes) {
    const Bytes icc = CmykPressProfile();
    JpegFixture layout;
    layout.width = 8 * kCount;
    layout.height = 8;
    layout.colours = JpegColours::Cmyk;
    layout.adobe = GetParam().adobe;
    for (int y = 0; y < layout.height; ++y) {
        for (int x = 0; x < layout.width; ++x) {
            const Ink& ink = kPatches[x / 8];
            // Four interleaved samples for each pixel. Adobe files store 255 minus the amount, so
            // full ink goes in as 0 and none as 255.
            for (const int amount : {ink.c, ink.m, ink.y, ink.k}) {
                layout.samples.push_back(
                    static_cast<std::uint8_t>(layout.adobe ? 255 - amount : amount));
            }
        }
    }
    // Marker 1 of 1: the grid's 6561 * 3 values of two bytes take 39366 bytes, so the whole
    // profile fits into a single JPEG segment, whose length field ends at 65535.
    layout.markers = {IccMarker(icc, 1, 1)};
    TempDir dir;
    WriteBytes(dir / "press.jpg", EncodeJpeg(layout));
    const std::vector<std::uint8_t> ours = PatchCentres(dir / "press.jpg");
    const std::vector<std::uint8_t> expected = ThroughProfile(icc);
    // Flat blocks at quality 100 come back within a few levels of their ink.
    ExpectNear(ours, expected, 3, "lcms2");
    // The largest distance, over all patches and channels, between the fixed formula and the
    // profile. If it were small, the match above would not tell which of the two had been used.
    int farthest = 0;
    for (int i = 0; i < kCount; ++i) {
        const Ink& p = kPatches[i];
        const int formula[3] = {Formula(p.c, p.k), Formula(p.m, p.k), Formula(p.y, p.k)};
        for (int c = 0; c < 3; ++c)
            farthest = std::max(farthest, std::abs(formula[c] - expected[3 * i + c]));
    }
    EXPECT_GT(farthest, 30) << "the profile must be far from the formula to show it was used";
    // Skipping ends the test here, but the comparison with lcms2 above has already been made and
    // would have been reported.
    if (!Installed("jpgicc")) GTEST_SKIP() << "jpgicc (liblcms2-utils) not installed";
    // Quality 100 keeps the tool's own JPEG loss small enough for the same tolerance of 3.
    const std::string command = "jpgicc -q100 '" + (dir / "press.jpg") + "' '" +
                                (dir / "reference.jpg") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ExpectNear(ours, PatchCentres(dir / "reference.jpg"), 3, "jpgicc");
}

INSTANTIATE_TEST_SUITE_P(Cases, CmykJpegProfile,
                         ::testing::Values(CmykCase{"Plain", false}, CmykCase{"Adobe", true}));

// An 8-bit CMYK TIFF of the patches with the profile, in strips or 16 x 16 tiles.
void WriteCmykTiff(const std::string& path, const Bytes& icc, bool tiled) {
    // The ASSERTs in here leave this helper only, so after a failed write the calling test still
    // goes on to read the file.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    const std::uint32_t width = 8 * kCount, height = 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The count is passed through a variable argument list, where nothing converts it: libtiff
    // reads 32 bits, so the cast from size_t is needed.
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    // The whole picture as interleaved ink, 64 * 8 * 4 = 2048 bytes, from which both layouts below
    // are cut.
    std::vector<std::uint8_t> rows(std::size_t{width} * height * 4);
    for (std::uint32_t x = 0; x < width; ++x) {
        const Ink& p = kPatches[x / 8];
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* at = rows.data() + (y * width + x) * 4;
            at[0] = static_cast<std::uint8_t>(p.c);
            at[1] = static_cast<std::uint8_t>(p.m);
            at[2] = static_cast<std::uint8_t>(p.y);
            at[3] = static_cast<std::uint8_t>(p.k);
        }
    }
    // The tile size has to be set before the first tile is written. Tile sides are multiples of
    // 16, so the 8 rows fill just the upper half of each tile and the lower half stays 0; 64
    // columns make four tiles of two patches each.
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        std::vector<std::uint8_t> tile(16 * 16 * 4);
        for (std::uint32_t left = 0; left < width; left += 16) {
            std::fill(tile.begin(), tile.end(), 0);
            for (std::uint32_t y = 0; y < height; ++y) {
                // Copies one row of the tile's part of the picture. A tile row is 16 * 4 = 64
                // bytes while a picture row is 256, hence the two different strides.
                std::memcpy(tile.data() + y * 16 * 4, rows.data() + (y * width + left) * 4,
                            std::min<std::uint32_t>(16, width - left) * 4);
            }
            ASSERT_GE(TIFFWriteTile(tif, tile.data(), left, 0, 0, 0), 0);
        }
    } else {
        // Three rows a strip split the 8 rows into 3, 3 and 2, so the reader also meets a last
        // strip that is shorter than the others.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
        for (std::uint32_t y = 0; y < height; ++y) {
            ASSERT_EQ(TIFFWriteScanline(tif, rows.data() + y * width * 4, y, 0), 1);
        }
    }
    // Closing writes the directory that describes the picture; until then the file cannot be read.
    TIFFClose(tif);
}

TEST(CmykTiffProfile, StripsAndTilesConvertThroughTheProfileAsTificcDoes) {
    const Bytes icc = CmykPressProfile();
    for (const bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        TempDir dir;
        WriteCmykTiff(dir / "press.tif", icc, tiled);
        const std::vector<std::uint8_t> ours = PatchCentres(dir / "press.tif");
        // LZW loses nothing, so the reader sees exactly the ink of the patches and has to agree
        // with lcms2 to the level.
        ExpectNear(ours, ThroughProfile(icc), 0, "lcms2");
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "press.tif", picture), ConvertOk);
        EXPECT_TRUE(picture.metadata.icc.empty()) << "the ink's profile describes sRGB no more";
        // Moves on to the next layout instead of skipping the test, which would leave the tiles
        // unchecked after the strips.
        if (!Installed("tificc")) continue;
        const std::string command = "tificc '" + (dir / "press.tif") + "' '" +
                                    (dir / "reference.tif") + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ExpectNear(ours, PatchCentres(dir / "reference.tif"), 0, "tificc");
    }
}

// Broken profiles, each made from a good one by patching its bytes.
struct Mutation {
    const char* name;
    // Changes the bytes in place, and may also make the profile longer or shorter.
    void (*apply)(Bytes& icc);
    // Whether the changed profile is still expected to be kept and applied.
    bool usable;
};

// Writes four bytes, highest first, as ICC profiles store their numbers: 9 becomes 0, 0, 0, 9. The
// caller must leave room for four bytes from the given place.
void PutBe32At(Bytes& icc, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) icc[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Places in an ICC profile: its length at 0, the signature at 36, the rendering intent at 64, and
// the tag count at 128, right after the header. The first tag entry follows at 132 and starts with
// a four-byte name, so 128 + 4 + 4 is that tag's offset. CutShort leaves the length in the header
// as it was, now 40 more than there are bytes; Padded leaves ten bytes beyond it.
const Mutation kMutations[] = {
    {"Intact", [](Bytes&) {}, true},
    {"Padded", [](Bytes& icc) { icc.resize(icc.size() + 10, 0); }, true},
    {"CutShort", [](Bytes& icc) { icc.resize(icc.size() - 40); }, false},
    {"NoSignature", [](Bytes& icc) { icc[36] = 'x'; }, false},
    {"UndefinedIntent", [](Bytes& icc) { PutBe32At(icc, 64, 9); }, false},
    {"TagPastTheEnd", [](Bytes& icc) { PutBe32At(icc, 128 + 4 + 4, 0x7FFFFFF0); }, false},
    {"TagCountPastTheEnd", [](Bytes& icc) { PutBe32At(icc, 128, 0x00FFFFFF); }, false},
    {"HeaderLengthTooLarge",
     [](Bytes& icc) { PutBe32At(icc, 0, static_cast<std::uint32_t>(icc.size() + 1000)); }, false},
};

class BrokenProfile : public ::testing::TestWithParam<Mutation> {};

void PrintTo(const Mutation& m, std::ostream* os) {
    *os << m.name;
}

// One source file is converted to five formats that can hold a profile. A usable profile must
// arrive in each of them and a broken one in none, while the conversion itself succeeds either
// way.
TEST_P(BrokenProfile, IsLeftOutOfEveryOutputAndNotApplied) {
    const Mutation& mutation = GetParam();
    // The untouched bytes are kept for the comparison: the padded profile has to come out equal to
    // these, without its ten extra zeros.
    const Bytes intact = WideRgbProfile("Varnel wide");
    Bytes icc = intact;
    mutation.apply(icc);
    JpegFixture layout;
    layout.width = 16;
    layout.height = 8;
    for (int i = 0; i < layout.width * layout.height; ++i) {
        layout.samples.insert(layout.samples.end(), {200, static_cast<std::uint8_t>(i), 40});
    }
    layout.markers = {IccMarker(icc, 1, 1)};
    TempDir dir;
    WriteBytes(dir / "source.jpg", EncodeJpeg(layout));
    for (const OutputFormat format : {OutputFormat::Jpeg, OutputFormat::WebP, OutputFormat::Avif,
                                      OutputFormat::Png, OutputFormat::Tiff}) {
        ConversionSettings settings;
        settings.format = format;
        settings.keepMetadata = true;
        // The name carries the number of the format and no extension; the format is taken from the
        // settings, and decoding has to do without an extension as well.
        const std::string target = dir / ("out" + std::to_string(static_cast<int>(format)));
        ASSERT_EQ(ConvertPicture(dir / "source.jpg", target, settings), ConvertOk);
        Picture out;
        ASSERT_EQ(DecodeWideFile(target, out), ConvertOk);
        if (mutation.usable) {
            EXPECT_EQ(out.metadata.icc, intact) << target;  // cut to its header's length
        } else {
            EXPECT_TRUE(out.metadata.icc.empty()) << target;
        }
    }
    // --to-srgb: as though the file had no profile.
    ConversionSettings plain;
    plain.format = OutputFormat::Png;
    // The two runs differ in toSrgb alone, so any difference between the files comes from the
    // profile having been applied.
    ConversionSettings srgb = plain;
    srgb.toSrgb = true;
    ASSERT_EQ(ConvertPicture(dir / "source.jpg", dir / "plain.png", plain), ConvertOk);
    ASSERT_EQ(ConvertPicture(dir / "source.jpg", dir / "srgb.png", srgb), ConvertOk);
    // Byte for byte the same when the profile is broken, because there is nothing to convert from;
    // different when it is usable, because the wide colours are moved to sRGB.
    EXPECT_EQ(ReadBytes(dir / "plain.png") == ReadBytes(dir / "srgb.png"), !mutation.usable);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenProfile, ::testing::ValuesIn(kMutations),
                         [](const auto& info) { return std::string(info.param.name); });

// A grey profile with gamma 1.8 and a D50 white, saved with the same two calls as the press
// profile. The curve can be freed at once, since the profile holds a copy.
Bytes GreyProfile() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// One output made from the grey JPEG: a format, the --grey setting, and whether the profile may
// stay. A grey profile describes one channel, so it has no place in an output that stores colour
// pixels.
struct GreyCase {
    const char* name;
    OutputFormat format;
    bool greyscale;     // --grey
    bool keepsProfile;  // the output is grey and holds the profile
};

void PrintTo(const GreyCase& c, std::ostream* os) {
    *os << c.name;
}

class GreyProfileOutput : public ::testing::TestWithParam<GreyCase> {};

// Works in two steps: a colour JPEG is first turned into a grey one that carries the profile, and
// that file is then the source for the case's format.
TEST_P(GreyProfileOutput, StaysWithAGreyOutput) {
    const GreyCase& c = GetParam();
    const Bytes icc = GreyProfile();
    JpegFixture layout;
    layout.width = 16;
    layout.height = 8;
    layout.colours = JpegColours::Rgb;
    for (int i = 0; i < layout.width * layout.height; ++i) {
        // The 128 pixels count from 0 to 127, so the doubled level reaches 254 at most and fits in
        // a byte. Three equal samples make a grey picture that is still stored in colour.
        const auto level = static_cast<std::uint8_t>(i * 2);
        layout.samples.insert(layout.samples.end(), {level, level, level});
    }
    layout.markers = {IccMarker(icc, 1, 1)};
    TempDir dir;
    WriteBytes(dir / "colour.jpg", EncodeJpeg(layout));
    // A grey JPEG with the grey profile, as --grey writes one.
    ConversionSettings toGrey;
    toGrey.format = OutputFormat::Jpeg;
    toGrey.greyscale = true;
    toGrey.keepMetadata = true;
    ASSERT_EQ(ConvertPicture(dir / "colour.jpg", dir / "grey.jpg", toGrey), ConvertOk);
    Picture grey;
    ASSERT_EQ(DecodeWideFile(dir / "grey.jpg", grey), ConvertOk);
    // The rest of the test depends on these two: the source of the second step really is grey and
    // really holds the profile.
    ASSERT_EQ(grey.image.bitsPerPixel(), 8);
    ASSERT_EQ(grey.metadata.icc, icc);

    ConversionSettings settings;
    settings.format = c.format;
    settings.greyscale = c.greyscale;
    settings.keepMetadata = true;
    // Without this the WebP levels could drift, and they are compared below with a tolerance of 0.
    settings.lossless = true;  // WebP
    ASSERT_EQ(ConvertPicture(dir / "grey.jpg", dir / "out", settings), ConvertOk);
    Picture out;
    ASSERT_EQ(DecodeWideFile(dir / "out", out), ConvertOk);
    if (c.keepsProfile) {
        EXPECT_EQ(out.metadata.icc, icc);
    } else {
        EXPECT_TRUE(out.metadata.icc.empty());
    }
    // The grey levels are those of the source, whichever way they are stored.
    RasterImage levels;
    // Formats that store the grey in colour pixels are brought to one byte a pixel, so that row 4
    // can be compared in the same way for every format. The levels must match even where the
    // profile was dropped: it is left out, not applied.
    ASSERT_TRUE(ConvertDepth(out.image, levels, 8));
    for (int x = 0; x < layout.width; ++x) {
        EXPECT_NEAR(levels.Row(4)[x], grey.image.Row(4)[x], c.format == OutputFormat::Jpeg ? 2 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GreyProfileOutput,
                         ::testing::Values(GreyCase{"Jpeg", OutputFormat::Jpeg, false, true},
                                           GreyCase{"JpegGrey", OutputFormat::Jpeg, true, true},
                                           GreyCase{"Png", OutputFormat::Png, false, true},
                                           GreyCase{"Tiff", OutputFormat::Tiff, false, true},
                                           GreyCase{"TiffGrey", OutputFormat::Tiff, true, true},
                                           GreyCase{"WebP", OutputFormat::WebP, false, false},
                                           GreyCase{"Bmp", OutputFormat::Bmp, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// sRGB's encoding of relative light.
double SrgbEncoded(double light) {
    // HDR signals give light far above 1, which is cut to white here. The result is a level from 0
    // to 255, not rounded: light 0.5 gives about 187.5.
    light = std::clamp(light, 0.0, 1.0);
    return 255 * (light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055);
}

// Relative light (203 cd/m2 as 1) of PQ and HLG signals, by BT.2100 and BT.2408.
double PqLight(double v) {
    // The maximum keeps the base of the outer power from going negative near black. A full signal
    // makes p = 1 and the quotient 1, that is 10000 cd/m2 or about 49 times the reference white,
    // so bright patches end at 255 in SrgbEncoded.
    const double p = std::pow(v, 4096.0 / (2523 * 128));
    const double nits =
        10000 * std::pow(std::max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), 16384.0 / 2610);
    return nits / 203;
}
double HlgLight(double v) {
    // Both branches meet at v = 0.5 with 1/12 of full scene light. The power 1.2 then turns scene
    // light into that of a 1000 cd/m2 display, so a full signal gives 1000 / 203, about 4.9.
    const double scene =
        v <= 0.5 ? v * v / 3 : (std::exp((v - 0.55991073) / 0.17883277) + 0.28466892) / 12;
    return 1000 * std::pow(scene, 1.2) / 203;
}

struct CodesCase {
    const char* name;
    std::uint16_t primaries, transfer;
    // A function rather than a number, because the test feeds it the level that was really
    // decoded.
    double (*expected)(int level);  // the sRGB level of a grey level
};

void PrintTo(const CodesCase& c, std::ostream* os) {
    *os << c.name;
}

// The primaries do not matter for grey as long as the white is the same, so only the transfer code
// changes the expected level. Transfer 1 is expected to be read like sRGB's curve and leaves
// levels alone; under Linear, level 128 becomes about 188.
const CodesCase kCodes[] = {
    {"Srgb", 1, 13, [](int v) { return double(v); }},
    {"Bt709", 1, 1, [](int v) { return double(v); }},
    {"DisplayP3", 12, 13, [](int v) { return double(v); }},  // the same white: grey stays
    {"Bt2020Pq", 9, 16, [](int v) { return SrgbEncoded(PqLight(v / 255.0)); }},
    {"Bt2020Hlg", 9, 18, [](int v) { return SrgbEncoded(HlgLight(v / 255.0)); }},
    {"Linear", 1, 8, [](int v) { return SrgbEncoded(v / 255.0); }},
};

class ColourCodesTest : public ::testing::TestWithParam<CodesCase> {};

// Grey patches of an AVIF picture whose codes say how to read them.
TEST_P(ColourCodesTest, ToSrgbHonoursThemAndAvifOutputsKeepThem) {
    const CodesCase& c = GetParam();
    // Five greys, one for each 8-pixel patch, which gives the width of 40 below.
    constexpr int kLevels[] = {40, 96, 128, 180, 230};
    HeifSpec spec;
    spec.av1 = true;
    spec.width = 8 * 5;
    spec.height = 8;
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            const auto level = static_cast<std::uint16_t>(kLevels[x / 8]);
            spec.samples.insert(spec.samples.end(), {level, level, level});
        }
    }
    spec.metadata.cicp = {c.primaries, c.transfer, 6, true};
    TempDir dir;
    const Bytes avif = EncodeHeif(spec);
    ASSERT_FALSE(avif.empty());
    WriteBytes(dir / "coded.avif", avif);
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "coded.avif", picture), ConvertOk);
    // Reading must hand on the codes as they stand in the file; the conversions below start from
    // them.
    EXPECT_EQ(picture.metadata.cicp.primaries, c.primaries);
    EXPECT_EQ(picture.metadata.cicp.transfer, c.transfer);

    ConversionSettings settings;
    settings.format = OutputFormat::Png;
    settings.toSrgb = true;
    ASSERT_EQ(ConvertPicture(dir / "coded.avif", dir / "srgb.png", settings), ConvertOk);
    Picture srgb;
    ASSERT_EQ(DecodeWideFile(dir / "srgb.png", srgb), ConvertOk);
    for (int i = 0; i < 5; ++i) {
        // The decoded AVIF level serves as the input of the expected curve, not the level put in.
        // The encoder may have moved it a little, and a steep curve would turn that into a larger
        // error.
        const std::uint8_t* decoded = picture.image.Row(4) + (i * 8 + 4) * 3;
        const std::uint8_t* pixel = srgb.image.Row(4) + (i * 8 + 4) * 3;
        for (int channel = 0; channel < 3; ++channel) {
            // The decoded level (within the encoder's loss of the patch's level) through the
            // curve, within lcms2's 8-bit precision.
            EXPECT_NEAR(pixel[channel], c.expected(decoded[channel]), 2.5)
                << "patch " << i << " decoded as " << int{decoded[channel]};
        }
    }

    // AVIF outputs keep the codes, and say sRGB once brought to it.
    for (const bool toSrgb : {false, true}) {
        ConversionSettings avifSettings;
        avifSettings.format = OutputFormat::Avif;
        avifSettings.toSrgb = toSrgb;
        ASSERT_EQ(ConvertPicture(dir / "coded.avif", dir / "out.avif", avifSettings), ConvertOk);
        Picture out;
        ASSERT_EQ(DecodeWideFile(dir / "out.avif", out), ConvertOk);
        // Pictures with primaries 1 and transfer 13 or 1 count as sRGB already, so toSrgb leaves
        // their codes alone: Bt709 stays 1 and 1, while Bt2020Pq turns from 9 and 16 into 1 and
        // 13.
        const bool converted =
            toSrgb && !(c.primaries == 1 && (c.transfer == 13 || c.transfer == 1));
        EXPECT_EQ(out.metadata.cicp.primaries, converted ? 1 : c.primaries) << toSrgb;
        EXPECT_EQ(out.metadata.cicp.transfer, converted ? 13 : c.transfer) << toSrgb;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourCodesTest, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

// The PCS colour (D50 XYZ) of pure red, green and blue under an RGB profile.
std::vector<cmsCIEXYZ> Colorants(cmsHPROFILE profile) {
    // The profile passed in stays the caller's to close; only the XYZ profile made here is closed
    // here.
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(profile, TYPE_RGB_8, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<cmsCIEXYZ> out(3);
    // If lcms2 cannot build the transform, the three colours stay zero and the comparison in the
    // test fails.
    if (transform != nullptr) {
        const std::uint8_t rgb[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        cmsDoTransform(transform, rgb, out.data(), 3);
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(xyz);
    return out;
}

struct DescribedCase {
    const char* name;
    std::uint16_t primaries, transfer;
    bool profile;  // the JPEG, PNG and WebP outputs carry a profile made of the codes
};

void PrintTo(const DescribedCase& c, std::ostream* os) {
    *os << c.name;
}

// Two conditions decide: the colour has to differ from sRGB, and its curve has to be one that a
// profile of this kind can hold.
const DescribedCase kDescribed[] = {
    {"DisplayP3", 12, 13, true},
    {"Bt2020Gamma22", 9, 4, true},
    {"Bt709", 1, 1, false},      // sRGB already
    {"Bt2020Pq", 9, 16, false},  // no such profile can say it
};

class ColourByCodesOutput : public ::testing::TestWithParam<DescribedCase> {};

// An AVIF picture whose colour only its nclx codes tell (libheif's HEVC encoder writes no nclx
// box): outputs that cannot hold the codes get a profile with the codes' primaries and curve.
TEST_P(ColourByCodesOutput, CarriesAProfileOfTheCodes) {
    // Builds the expected profile with lcms2 from published primaries and compares the colours it
    // gives, not its bytes, since two profiles of the same colour space may be written
    // differently.
    const DescribedCase& c = GetParam();
    HeifSpec spec;
    spec.av1 = true;
    spec.samples = PatternSamples(spec.width, spec.height, 8, false);
    spec.metadata.cicp = {c.primaries, c.transfer, 6, true};
    TempDir dir;
    const Bytes avif = EncodeHeif(spec);
    ASSERT_FALSE(avif.empty());
    WriteBytes(dir / "coded.avif", avif);

    // Transfer 4 is a plain gamma of 2.2; the other rows take sRGB's curve. For the rows that
    // expect no profile, the result is built but not compared.
    cmsToneCurve* curve = c.transfer == 4 ? cmsBuildGamma(nullptr, 2.2) : nullptr;
    if (curve == nullptr) {
        // lcms2's curve type 4 takes the exponent, the scale and offset of the power part, the
        // slope of the straight part, and the signal level where the two meet.
        const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    }
    // The same curve stands in all three places, so it is freed once, after the profile has taken
    // its copies.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyY d65 = {0.3127, 0.3290, 1};
    const cmsCIExyYTRIPLE p3 = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    const cmsCIExyYTRIPLE bt2020 = {{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}};
    cmsHPROFILE expected = cmsCreateRGBProfile(&d65, c.primaries == 12 ? &p3 : &bt2020, curves);
    cmsFreeToneCurve(curve);
    const std::vector<cmsCIEXYZ> colorants = Colorants(expected);
    cmsCloseProfile(expected);

    for (const OutputFormat format : {OutputFormat::Jpeg, OutputFormat::Png, OutputFormat::WebP}) {
        // The profile made from the codes counts as metadata: with keepMetadata off it is left out
        // like one that came with the file.
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + (keep ? " kept" : " stripped"));
            ConversionSettings settings;
            settings.format = format;
            settings.keepMetadata = keep;
            const std::string target = dir / "out";
            ASSERT_EQ(ConvertPicture(dir / "coded.avif", target, settings), ConvertOk);
            Picture out;
            ASSERT_EQ(DecodeWideFile(target, out), ConvertOk);
            if (!c.profile || !keep) {
                EXPECT_TRUE(out.metadata.icc.empty());
                continue;
            }
            cmsHPROFILE profile = cmsOpenProfileFromMem(
                out.metadata.icc.data(), static_cast<cmsUInt32Number>(out.metadata.icc.size()));
            ASSERT_NE(profile, nullptr);
            const std::vector<cmsCIEXYZ> ours = Colorants(profile);
            cmsCloseProfile(profile);
            // Three colours with three coordinates each, red, green and blue, in the order in
            // which Colorants puts them in.
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(ours[i].X, colorants[i].X, 0.002) << "colorant " << i;
                EXPECT_NEAR(ours[i].Y, colorants[i].Y, 0.002) << "colorant " << i;
                EXPECT_NEAR(ours[i].Z, colorants[i].Z, 0.002) << "colorant " << i;
            }
        }
    }
    // Brought to sRGB, the pixels need no profile.
    ConversionSettings srgb;
    // Metadata is kept here on purpose: the profile has to be missing because the pixels are sRGB
    // now, not because it was stripped.
    srgb.format = OutputFormat::Jpeg;
    srgb.keepMetadata = true;
    srgb.toSrgb = true;
    ASSERT_EQ(ConvertPicture(dir / "coded.avif", dir / "srgb.jpg", srgb), ConvertOk);
    Picture out;
    ASSERT_EQ(DecodeWideFile(dir / "srgb.jpg", out), ConvertOk);
    EXPECT_TRUE(out.metadata.icc.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourByCodesOutput, ::testing::ValuesIn(kDescribed),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel::test
