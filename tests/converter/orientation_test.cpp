// --auto-orient: pictures turned upright by their EXIF Orientation, the kept tag then saying 1.
#include <gtest/gtest.h>

#include <cstring>

#include "converter/convert_picture.h"
#include "converter/decode.h"
#include "converter/picture.h"
#include "tag_fixtures.h"
#include "tags/exif_orientation.h"

namespace varnel::test {
namespace {

// Plain turns of a 24-bit image, from which every orientation's upright picture is composed.
RasterImage TurnedClockwise(const RasterImage& in) {
    RasterImage out;
    out.Allocate(in.height(), in.width(), 24, 0);
    // The first row becomes the last column, read top to bottom.
    for (int y = 0; y < in.height(); ++y) {
        for (int x = 0; x < in.width(); ++x) {
            std::memcpy(out.Row(x) + (in.height() - 1 - y) * 3, in.Row(y) + x * 3, 3);
        }
    }
    return out;
}

RasterImage Mirrored(const RasterImage& in) {
    RasterImage out;
    out.Allocate(in.width(), in.height(), 24, 0);
    for (int y = 0; y < in.height(); ++y) {
        for (int x = 0; x < in.width(); ++x) {
            std::memcpy(out.Row(y) + (in.width() - 1 - x) * 3, in.Row(y) + x * 3, 3);
        }
    }
    return out;
}

// The upright picture of a stored one, by the EXIF definition of each value: where the stored
// first row and first column belong (1 top/left, 2 top/right, 3 bottom/right, 4 bottom/left,
// 5 left/top, 6 right/top, 7 right/bottom, 8 left/bottom).
RasterImage Upright(const RasterImage& stored, int orientation) {
    RasterImage image = Mirrored(Mirrored(stored));  // a copy
    const int quarterTurns[9] = {0, 0, 0, 2, 2, 1, 1, 3, 3};
    const bool mirror[9] = {false, false, true, false, true, true, false, true, false};
    for (int i = 0; i < quarterTurns[orientation]; ++i) image = TurnedClockwise(image);
    return mirror[orientation] ? Mirrored(image) : std::move(image);
}

Bytes OrientedJpeg(int orientation, bool bigEndian) {
    JpegFixture layout;
    layout.width = 7;  // neither square nor symmetric
    layout.height = 4;
    layout.samples = PatternRgb(layout.width, layout.height);
    ExifFixture exif;
    exif.orientation = orientation;
    exif.bigEndian = bigEndian;
    layout.markers = {ExifMarker(BuildExif(exif))};
    return EncodeJpeg(layout);
}

struct Case {
    int orientation;
    bool bigEndian;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "orientation " << c.orientation << (c.bigEndian ? " MM" : " II");
}

class AutoOrient : public ::testing::TestWithParam<Case> {};

TEST_P(AutoOrient, TurnsThePixelsUprightAndTheTagToOne) {
    const Case c = GetParam();
    TempDir dir;
    WriteBytes(dir / "photo.jpg", OrientedJpeg(c.orientation, c.bigEndian));
    Picture stored;
    ASSERT_EQ(DecodeWideFile(dir / "photo.jpg", stored), ConvertOk);
    ASSERT_EQ(FindExifOrientation(stored.metadata.exif).value, c.orientation);

    ConversionSettings settings;
    settings.format = OutputFormat::Png;
    settings.autoOrient = true;
    settings.keepMetadata = true;
    ASSERT_EQ(ConvertPicture(dir / "photo.jpg", dir / "upright.png", settings), ConvertOk);
    Picture upright;
    ASSERT_EQ(DecodeWideFile(dir / "upright.png", upright), ConvertOk);
    const RasterImage expected = Upright(stored.image, c.orientation);
    EXPECT_EQ(upright.image.width(), expected.width());
    EXPECT_EQ(Pixels(upright.image), Pixels(expected));
    EXPECT_EQ(FindExifOrientation(upright.metadata.exif).value, 1);
    EXPECT_NE(FindExifOrientation(upright.metadata.exif).offset, 0u);
}

INSTANTIATE_TEST_SUITE_P(Values, AutoOrient,
                         ::testing::Values(Case{1, false}, Case{2, false}, Case{3, false},
                                           Case{4, false}, Case{5, false}, Case{6, false},
                                           Case{7, false}, Case{8, false}, Case{6, true},
                                           Case{5, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.orientation) +
                                    (info.param.bigEndian ? "BigEndian" : "");
                         });

TEST(AutoOrient, WithoutTheOptionNothingTurns) {
    TempDir dir;
    WriteBytes(dir / "photo.jpg", OrientedJpeg(6, false));
    Picture stored;
    ASSERT_EQ(DecodeWideFile(dir / "photo.jpg", stored), ConvertOk);
    ConversionSettings settings;
    settings.format = OutputFormat::Png;
    settings.keepMetadata = true;
    ASSERT_EQ(ConvertPicture(dir / "photo.jpg", dir / "as-stored.png", settings), ConvertOk);
    Picture written;
    ASSERT_EQ(DecodeWideFile(dir / "as-stored.png", written), ConvertOk);
    EXPECT_EQ(Pixels(written.image), Pixels(stored.image));
    EXPECT_EQ(FindExifOrientation(written.metadata.exif).value, 6);
}

// Blocks whose directory or tag lies past their end, in part or whole, are read as upright.
TEST(ExifOrientationTag, BlocksCutShortGiveUpright) {
    ExifFixture fields;
    fields.orientation = 6;
    const Bytes whole = BuildExif(fields);
    ASSERT_EQ(FindExifOrientation(whole).value, 6);
    // IFD0 starts at 8 with a count of 4 entries: the orientation is the second.
    for (const std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{9},
                                   std::size_t{10 + 12 + 9}, std::size_t{10 + 4 * 12 - 1}}) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
        EXPECT_EQ(FindExifOrientation(cut).value, 1) << size << " bytes";
    }
    Bytes farOffset = whole;
    farOffset[4] = 0xF0;  // IFD0 far past the end
    farOffset[7] = 0xFF;
    EXPECT_EQ(FindExifOrientation(farOffset).value, 1);
}

}  // namespace
}  // namespace varnel::test
