// --keep-metadata: the source's EXIF, XMP and ICC profile carried into JPEG, PNG, WebP and TIFF, as
// exiftool reads them back; nothing of them without the option. (tag_round_trip_test and
// tag_formats_test go through every tag and format.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "converter/convert_picture.h"
#include "converter/decode.h"
#include "converter/picture.h"
#include "tag_fixtures.h"
#include "webp_heif_fixtures.h"

namespace varnel::test {
namespace {

const std::string kXmp =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Label>Varnel label</xmp:Label>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

const std::vector<std::string> kTags = {"Model", "DateTimeOriginal", "GPSLatitude",
                                        "ProfileDescription", "Label"};

Bytes TaggedJpeg() {
    JpegFixture layout;
    layout.width = 16;
    layout.height = 12;
    layout.samples = PatternRgb(layout.width, layout.height);
    layout.markers = {ExifMarker(BuildExif({})), XmpMarker(kXmp),
                      IccMarker(SrgbProfile("Varnel test profile"), 1, 1)};
    return EncodeJpeg(layout);
}

std::string Convert(const TempDir& dir, const std::string& source, OutputFormat format,
                    const std::string& name, bool keep) {
    ConversionSettings settings;
    settings.format = format;
    settings.keepMetadata = keep;
    EXPECT_EQ(ConvertPicture(source, dir / name, settings), ConvertOk) << name;
    return dir / name;
}

class KeepMetadata : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
        WriteBytes(dir_ / "camera.jpg", TaggedJpeg());
    }
    TempDir dir_;
};

void ExpectCameraTags(const std::string& path) {
    const ExifToolValues read = RunExifTool(path, kTags);
    ASSERT_TRUE(read.ok) << path;
    EXPECT_EQ(read.Get("Model"), "Varnel Test Camera") << path;
    EXPECT_EQ(read.Get("DateTimeOriginal"), "2021:06:15 12:34:56") << path;
    EXPECT_EQ(read.Get("GPSLatitude"), "48.5") << path;
}

void ExpectProfileAndXmp(const std::string& path) {
    const ExifToolValues read = RunExifTool(path, kTags);
    ASSERT_TRUE(read.ok) << path;
    EXPECT_EQ(read.Get("ProfileDescription"), "Varnel test profile") << path;
    EXPECT_EQ(read.Get("Label"), "Varnel label") << path;
}

TEST_F(KeepMetadata, JpegPngAndWebpKeepEverythingAndReadItBack) {
    const std::string source = dir_ / "camera.jpg";
    for (const auto& [format, name] :
         {std::pair{OutputFormat::Jpeg, "kept.jpg"}, std::pair{OutputFormat::Png, "kept.png"},
          std::pair{OutputFormat::WebP, "kept.webp"}}) {
        const std::string output = Convert(dir_, source, format, name, true);
        ExpectCameraTags(output);
        ExpectProfileAndXmp(output);
    }
    // The PNG reader gives back what the PNG writer put in.
    const std::string again =
        Convert(dir_, dir_ / "kept.png", OutputFormat::Jpeg, "again.jpg", true);
    ExpectCameraTags(again);
    ExpectProfileAndXmp(again);
}

// A phone's HEIC photo keeps its camera, date, place, profile and XMP in a JPEG.
TEST_F(KeepMetadata, HeicTagsReachJpeg) {
    HeifSpec spec;
    spec.samples = PatternSamples(spec.width, spec.height, 8, false);
    spec.metadata.exif = BuildExif({});
    spec.metadata.icc = SrgbProfile("Varnel test profile");
    spec.metadata.xmp.assign(kXmp.begin(), kXmp.end());
    WriteBytes(dir_ / "phone.heic", EncodeHeif(spec));
    const std::string output =
        Convert(dir_, dir_ / "phone.heic", OutputFormat::Jpeg, "phone.jpg", true);
    ExpectCameraTags(output);
    ExpectProfileAndXmp(output);
}

// TIFF outputs carry the profile, the XMP packet and the EXIF tags, and give them back.
TEST_F(KeepMetadata, TiffKeepsProfileAndXmpBothWays) {
    const std::string tiff =
        Convert(dir_, dir_ / "camera.jpg", OutputFormat::Tiff, "kept.tif", true);
    ExpectProfileAndXmp(tiff);
    ExpectCameraTags(tiff);
    const std::string png = Convert(dir_, tiff, OutputFormat::Png, "from-tiff.png", true);
    ExpectProfileAndXmp(png);
    ExpectCameraTags(png);
}

TEST_F(KeepMetadata, WithoutTheOptionOutputsHaveNone) {
    for (const auto& [format, name] :
         {std::pair{OutputFormat::Jpeg, "plain.jpg"}, std::pair{OutputFormat::Png, "plain.png"},
          std::pair{OutputFormat::Tiff, "plain.tif"}}) {
        const ExifToolValues read =
            RunExifTool(Convert(dir_, dir_ / "camera.jpg", format, name, false), kTags);
        ASSERT_TRUE(read.ok) << name;
        for (const std::string& tag : kTags) EXPECT_EQ(read.Get(tag), "(absent)") << name << tag;
    }
}

// A grey JPEG cannot use the colour profile of its source: the profile is left out, the rest kept.
TEST_F(KeepMetadata, GreyJpegLeavesOutAColourProfile) {
    ConversionSettings settings;
    settings.format = OutputFormat::Jpeg;
    settings.greyscale = true;
    settings.keepMetadata = true;
    ASSERT_EQ(ConvertPicture(dir_ / "camera.jpg", dir_ / "grey.jpg", settings), ConvertOk);
    ExpectCameraTags(dir_ / "grey.jpg");
    EXPECT_EQ(RunExifTool(dir_ / "grey.jpg", kTags).Get("ProfileDescription"), "(absent)");
}

// A profile larger than one marker goes out in numbered pieces and comes back whole, whatever
// order the source's pieces were in.
TEST_F(KeepMetadata, LargeProfileIsSplitOverMarkersAndReassembled) {
    const Bytes profile = SrgbProfile("Varnel large profile", 150000);
    ASSERT_GT(profile.size(), 2 * 65519u);
    JpegFixture layout;
    layout.width = 8;
    layout.height = 8;
    layout.samples = PatternRgb(8, 8);
    for (int number : {3, 1, 2}) {
        const std::size_t start = (number - 1) * std::size_t{65519};
        const std::size_t end = std::min(profile.size(), start + 65519);
        layout.markers.push_back(IccMarker(Bytes(profile.begin() + static_cast<long>(start),
                                                 profile.begin() + static_cast<long>(end)),
                                           number, 3));
    }
    WriteBytes(dir_ / "large.jpg", EncodeJpeg(layout));

    const std::string output =
        Convert(dir_, dir_ / "large.jpg", OutputFormat::Jpeg, "out.jpg", true);
    int pieces = 0;
    for (const JpegMarker& marker : JpegMarkers(ReadBytes(output))) {
        if (marker.code != 0xE2) continue;
        ++pieces;
        EXPECT_LE(marker.data.size(), 14u + 65519u);
        EXPECT_EQ(marker.data[12], pieces);
        EXPECT_EQ(marker.data[13], 3);
    }
    EXPECT_EQ(pieces, 3);
    Picture written;
    ASSERT_EQ(DecodeWideFile(output, written), ConvertOk);
    EXPECT_EQ(written.metadata.icc, profile);
    EXPECT_EQ(RunExifTool(output, kTags).Get("ProfileDescription"), "Varnel large profile");
}

// Pieces of a profile that do not make one whole are not taken for a profile.
TEST(JpegProfilePieces, IncompleteSetsAreDropped) {
    const Bytes a(100, 1), b(50, 2);
    const std::vector<std::vector<JpegMarker>> broken = {
        {IccMarker(a, 1, 2)},                                          // the second is missing
        {IccMarker(a, 1, 2), IccMarker(b, 1, 2)},                      // the first twice
        {IccMarker(a, 1, 2), IccMarker(b, 2, 3), IccMarker(a, 3, 3)},  // counts disagree
        {IccMarker(a, 0, 1)},                                          // numbered from 0
    };
    TempDir dir;
    for (std::size_t i = 0; i < broken.size(); ++i) {
        JpegFixture layout;
        layout.samples = {1, 2, 3};
        layout.markers = broken[i];
        WriteBytes(dir / "pieces.jpg", EncodeJpeg(layout));
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "pieces.jpg", picture), ConvertOk) << i;
        EXPECT_TRUE(picture.metadata.icc.empty()) << i;
    }
}

// An EXIF block JPEG cannot hold in one marker is left out; the picture is still written.
TEST(KeepMetadataLimits, ExifTooLargeForJpegIsDropped) {
    Bytes exif = BuildExif({});
    exif.resize(70000, 0);
    PngFixture layout;
    layout.width = 2;
    layout.height = 2;
    layout.samples = Bytes(12, 200);
    layout.chunks = {{"eXIf", exif}};
    TempDir dir;
    WriteBytes(dir / "big-exif.png", EncodePng(layout));
    Picture source;
    ASSERT_EQ(DecodeWideFile(dir / "big-exif.png", source), ConvertOk);
    ASSERT_EQ(source.metadata.exif.size(), exif.size());

    const std::string output =
        Convert(dir, dir / "big-exif.png", OutputFormat::Jpeg, "out.jpg", true);
    for (const JpegMarker& marker : JpegMarkers(ReadBytes(output))) {
        EXPECT_FALSE(marker.code == 0xE1 && std::memcmp(marker.data.data(), "Exif", 4) == 0);
    }
}

}  // namespace
}  // namespace varnel::test
