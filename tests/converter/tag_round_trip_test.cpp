// --keep-metadata judged by exiftool: every tag exiftool finds in a source (EXIF with its EXIF
// and GPS directories, IPTC, XMP, the ICC profile), written into the source by exiftool itself,
// is found with the same value in each output that can hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "converter/convert_picture.h"
#include "tag_fixtures.h"

namespace varnel::test {
namespace {

// The tags exiftool writes into every source.
const std::vector<std::string> kTagArguments = {
    "-Make=Varnel Maker",     "-Model=Varnel Test Camera",  "-DateTimeOriginal=2021:06:15 12:34:56",
    "-GPSLatitude=48.5",      "-GPSLatitudeRef=N",          "-Artist=A. Photographer",
    "-IPTC:Keywords=harbour", "-IPTC:Keywords=evening",     "-IPTC:By-line=A. Photographer",
    "-IPTC:City=Varnel",      "-XMP-dc:Title=Varnel title", "-XMP-dc:Subject=boats",
};

// Groups of tags that describe the picture rather than the file's layout.
bool IsTagGroup(const std::string& line) {
    for (const char* group :
         {"IFD0:", "ExifIFD:", "GPS:", "InteropIFD:", "IPTC:", "Photoshop:", "XMP-", "ICC"}) {
        if (line.rfind(group, 0) == 0) return true;
    }
    return false;
}

// Tags of a TIFF's first directory that lay out its picture, which every TIFF writer sets its
// own way; the pointer to a JPEG's extended XMP, named afresh when the packet is split again;
// and an Orientation of 1, which TIFF files always state and other files may leave out.
bool IsLayout(const std::string& line) {
    static const std::set<std::string> kLayout = {"ImageWidth",
                                                  "ImageHeight",
                                                  "BitsPerSample",
                                                  "Compression",
                                                  "PhotometricInterpretation",
                                                  "StripOffsets",
                                                  "SamplesPerPixel",
                                                  "RowsPerStrip",
                                                  "StripByteCounts",
                                                  "PlanarConfiguration",
                                                  "ExtraSamples",
                                                  "ColorMap",
                                                  "FillOrder",
                                                  "SampleFormat",
                                                  "SubfileType",
                                                  "YCbCrPositioning"};
    const std::size_t colon = line.find(':');
    const std::size_t equals = line.find('=');
    const std::string name = line.substr(colon + 1, equals - colon - 1);
    return (line.rfind("IFD0:", 0) == 0 && kLayout.count(name) != 0) || name == "HasExtendedXMP" ||
           line == "IFD0:Orientation=1";
}

std::vector<std::string> CarriedTags(const std::vector<std::string>& all, bool withIptc,
                                     bool withDigest) {
    std::vector<std::string> kept;
    for (const std::string& line : all) {
        if (!IsTagGroup(line) || IsLayout(line)) continue;
        if ((!withIptc && line.rfind("IPTC:", 0) == 0) ||
            (!withDigest && line.rfind("Photoshop:", 0) == 0)) {
            continue;
        }
        kept.push_back(line);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// What the output lacks of the source's tags ("-") and has besides ("+"); empty when they agree.
std::vector<std::string> Differences(const std::vector<std::string>& source,
                                     const std::vector<std::string>& output) {
    std::vector<std::string> missing, extra, all;
    std::set_difference(source.begin(), source.end(), output.begin(), output.end(),
                        std::back_inserter(missing));
    std::set_difference(output.begin(), output.end(), source.begin(), source.end(),
                        std::back_inserter(extra));
    for (const std::string& line : missing) all.push_back("- " + line);
    for (const std::string& line : extra) all.push_back("+ " + line);
    return all;
}

ConvertResult Convert(const std::string& source, const std::string& target, OutputFormat format,
                      bool autoOrient = false) {
    ConversionSettings settings;
    settings.format = format;
    settings.keepMetadata = true;
    settings.autoOrient = autoOrient;
    return ConvertPicture(source, target, settings);
}

// Which outputs hold IPTC records, and Photoshop's digest of them (TIFF holds the records in a
// tag of their own, without the digest).
struct Output {
    OutputFormat format;
    const char* extension;
    bool holdsIptc;
    bool holdsDigest;
};
const Output kOutputs[] = {{OutputFormat::Jpeg, "jpg", true, true},
                           {OutputFormat::Png, "png", true, true},
                           {OutputFormat::Tiff, "tif", true, false},
                           {OutputFormat::WebP, "webp", false, false},
                           {OutputFormat::Avif, "avif", false, false}};

class TagRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
        WriteBytes(dir_ / "profile.icc", SrgbProfile("Varnel test profile"));
    }

    // Sources of each format with the tags written in by exiftool: JPEG, PNG, an RGB TIFF and a
    // TIFF with alpha (both written by the converter without tags first).
    std::vector<std::string> MakeSources() {
        JpegFixture jpeg;
        jpeg.width = 16;
        jpeg.height = 12;
        jpeg.samples = PatternRgb(jpeg.width, jpeg.height);
        WriteBytes(dir_ / "camera.jpg", EncodeJpeg(jpeg));
        PngFixture png;
        png.width = 16;
        png.height = 12;
        png.colourType = 6;
        for (int i = 0; i < png.width * png.height; ++i) {
            png.samples.insert(png.samples.end(), {static_cast<std::uint8_t>(i), 90, 200,
                                                   static_cast<std::uint8_t>(i * 3)});
        }
        WriteBytes(dir_ / "camera.png", EncodePng(png));
        ConversionSettings plain;
        plain.format = OutputFormat::Tiff;
        EXPECT_EQ(ConvertPicture(dir_ / "camera.jpg", dir_ / "camera.tif", plain), ConvertOk);
        EXPECT_EQ(ConvertPicture(dir_ / "camera.png", dir_ / "alpha.tif", plain), ConvertOk);
        std::vector<std::string> sources;
        for (const char* name : {"camera.jpg", "camera.png", "camera.tif", "alpha.tif"}) {
            std::vector<std::string> arguments = kTagArguments;
            arguments.push_back("-ICC_Profile<=" + dir_ / "profile.icc");
            // Photoshop's digest of the records, as Photoshop writes it beside them in JPEG.
            if (std::string(name) == "camera.jpg") arguments.push_back("-IPTCDigest=new");
            EXPECT_TRUE(ExifToolWrite(dir_ / name, arguments)) << name;
            sources.push_back(dir_ / name);
        }
        return sources;
    }

    TempDir dir_;
};

TEST_F(TagRoundTrip, EveryOutputKeepsWhatItCanHold) {
    const std::vector<std::string> sources = MakeSources();
    std::vector<std::string> files = sources;
    std::vector<std::pair<std::string, std::string>> conversions;  // source, output
    for (const std::string& source : sources) {
        const std::string stem = source.substr(source.rfind('/') + 1);
        for (const Output& output : kOutputs) {
            const std::string target = dir_ / (stem + "." + output.extension);
            ASSERT_EQ(Convert(source, target, output.format), ConvertOk) << target;
            conversions.emplace_back(source, target);
            files.push_back(target);
        }
    }
    const auto tags = ExifToolTags(files);
    for (const std::string& source : sources) {
        // Every kind of tag is in the source to begin with.
        const std::vector<std::string> before = CarriedTags(tags.at(source), true, true);
        for (const char* expected :
             {"IFD0:Model=Varnel Test Camera", "ExifIFD:DateTimeOriginal=2021:06:15 12:34:56",
              "GPS:GPSLatitude=48.5", "IPTC:City=Varnel", "XMP-dc:Title=Varnel title",
              "ICC-header:ProfileClass=mntr"}) {
            EXPECT_NE(std::find(before.begin(), before.end(), expected), before.end())
                << source << " lacks " << expected;
        }
    }
    for (const auto& [source, target] : conversions) {
        const Output& output = *std::find_if(
            std::begin(kOutputs), std::end(kOutputs),
            [&target = target](const Output& o) { return target.ends_with(o.extension); });
        const auto found = tags.find(target);
        ASSERT_NE(found, tags.end()) << target;
        EXPECT_EQ(Differences(CarriedTags(tags.at(source), output.holdsIptc, output.holdsDigest),
                              CarriedTags(found->second, output.holdsIptc, output.holdsDigest)),
                  std::vector<std::string>())
            << source << " -> " << target;
    }
}

// Tags that went into an output come back out of it: each output, converted to JPEG, gives the
// source's tags again.
TEST_F(TagRoundTrip, OutputsReadBackAsSources) {
    const std::string source = MakeSources().front();
    std::vector<std::string> files = {source};
    for (const Output& output : kOutputs) {
        const std::string middle = dir_ / (std::string("middle.") + output.extension);
        const std::string back = dir_ / (std::string("back-from-") + output.extension + ".jpg");
        ASSERT_EQ(Convert(source, middle, output.format), ConvertOk);
        ASSERT_EQ(Convert(middle, back, OutputFormat::Jpeg), ConvertOk);
        files.push_back(back);
    }
    const auto tags = ExifToolTags(files);
    for (std::size_t i = 1; i < files.size(); ++i) {
        const bool iptc = kOutputs[i - 1].holdsIptc;
        const bool digest = kOutputs[i - 1].holdsDigest;
        EXPECT_EQ(Differences(CarriedTags(tags.at(source), iptc, digest),
                              CarriedTags(tags.at(files[i]), iptc, digest)),
                  std::vector<std::string>())
            << files[i];
    }
}

}  // namespace
}  // namespace varnel::test
