// HEIF (HEIC) and AVIF through the wider set of readers: pictures as libheif's reference decode
// gives them, deep samples reduced to 8 bits, the metadata items, the header probe and refusals.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>

#include "converter/decode.h"
#include "converter/picture_size.h"
#include "exif_fixtures.h"
#include "heif_grid_fixtures.h"
#include "tags/exif_orientation.h"
#include "webp_heif_fixtures.h"

namespace varnel {
namespace {

using test::FoundBox;
using test::GridFixture;
using test::HeifGrid;
using test::IsoBox;

struct HeifCase {
    const char* name;
    bool av1;
    int bits;
    bool alpha;
};

class HeifPictureTest : public testing::TestWithParam<HeifCase> {};

// 8-bit samples are taken as libheif gives them; 10- and 12-bit ones become round(v x 255 /
// maxval).
TEST_P(HeifPictureTest, DecodesAsLibheifDoes) {
    const HeifCase& c = GetParam();
    test::HeifSpec spec;
    spec.av1 = c.av1;
    spec.bits = c.bits;
    spec.alpha = c.alpha;
    spec.samples = test::PatternSamples(spec.width, spec.height, c.bits, c.alpha);
    const test::Bytes file = test::EncodeHeif(spec);
    ASSERT_FALSE(file.empty()) << "the encoder refused the fixture";
    test::TempDir dir;
    test::WriteBytes(dir / "in.heif", file);
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "in.heif", picture), ConvertOk);
    EXPECT_EQ(picture.image.width(), spec.width);
    EXPECT_EQ(picture.image.height(), spec.height);
    EXPECT_EQ(picture.hasAlpha, c.alpha);
    EXPECT_EQ(picture.image.bitsPerPixel(), c.alpha ? 32 : 24);
    int bits = 0;
    const test::Bytes reference = test::ReferenceHeifDecode(file, c.alpha, c.bits > 8, bits);
    ASSERT_EQ(bits, c.bits);
    test::Bytes expected;  // in the file's channel order
    if (c.bits == 8) {
        expected = reference;
    } else {
        const unsigned maxval = (1U << bits) - 1;
        for (std::size_t i = 0; i + 1 < reference.size(); i += 2) {
            const unsigned v = reference[i] | (reference[i + 1] << 8);
            expected.push_back(static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval));
        }
    }
    EXPECT_EQ(test::Pixels(picture.image), c.alpha ? test::RgbaToArgb(expected) : expected);
    const std::optional<PictureSize> size = ReadPictureSize(dir / "in.heif");
    ASSERT_TRUE(size.has_value());
    EXPECT_GE(size->width, static_cast<std::uint32_t>(spec.width));  // the coded size, padded
    EXPECT_GE(size->height, static_cast<std::uint32_t>(spec.height));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeifPictureTest,
    testing::Values(HeifCase{"Heic8", false, 8, false}, HeifCase{"Heic8Alpha", false, 8, true},
                    HeifCase{"Heic10", false, 10, false}, HeifCase{"Avif8Alpha", true, 8, true},
                    HeifCase{"Heic10Alpha", false, 10, true}, HeifCase{"Avif12", true, 12, false}),
    [](const testing::TestParamInfo<HeifCase>& info) { return std::string(info.param.name); });

// The reduction itself, on the extremes and the rounding point of a 10-bit ramp.
TEST(HeifReaderTest, TenBitWhiteIsFullWhiteAndBlackStaysBlack) {
    test::HeifSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.bits = 10;
    for (int i = 0; i < spec.width * spec.height; ++i) {
        const std::uint16_t v = i < 128 ? 0 : 1023;
        spec.samples.insert(spec.samples.end(), {v, v, v});
    }
    test::TempDir dir;
    test::WriteBytes(dir / "bw.heic", test::EncodeHeif(spec));
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "bw.heic", picture), ConvertOk);
    EXPECT_EQ(picture.image.Row(0)[0], 0);
    EXPECT_EQ(picture.image.Row(15)[0], 255);
}

// The ICC profile, the EXIF block from its TIFF header on and the XMP packet are kept; since
// libheif has already turned the picture, the kept Orientation says 1.
TEST(HeifReaderTest, KeepsProfileExifAndXmp) {
    test::HeifSpec spec;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    spec.metadata.exif = test::BuildExif({.model = "VarnelCam 7", .orientation = 6});
    spec.metadata.icc = test::IccProfile("Varnel test profile");
    spec.metadata.xmp = test::XmpPacket("harbour at dawn");
    test::TempDir dir;
    test::WriteBytes(dir / "tags.heic", test::EncodeHeif(spec));
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "tags.heic", picture), ConvertOk);
    EXPECT_EQ(picture.metadata.icc, spec.metadata.icc);
    EXPECT_EQ(picture.metadata.xmp, spec.metadata.xmp);
    EXPECT_EQ(FindExifOrientation(picture.metadata.exif).value, 1);
    test::Bytes upright = test::BuildExif({.model = "VarnelCam 7", .orientation = 1});
    EXPECT_EQ(picture.metadata.exif, upright);
}

// A picture described by nclx values alone carries no profile.
TEST(HeifReaderTest, NclxOnlyGivesNoProfile) {
    test::HeifSpec spec;
    spec.av1 = true;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    test::TempDir dir;
    test::WriteBytes(dir / "plain.avif", test::EncodeHeif(spec));
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "plain.avif", picture), ConvertOk);
    EXPECT_TRUE(picture.metadata.empty());
}

test::Bytes PatchedIspe(test::Bytes file, std::uint32_t width, std::uint32_t height) {
    for (std::size_t i = 0; i + 20 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, "ispe", 4) != 0) continue;
        for (int b = 0; b < 4; ++b) {
            file[i + 8 + b] = static_cast<std::uint8_t>(width >> (24 - 8 * b));
            file[i + 12 + b] = static_cast<std::uint8_t>(height >> (24 - 8 * b));
        }
    }
    return file;
}

// An item that the picture is built from may not claim more than the picture (libheif would build
// it at the claimed size): here the alpha plane of a 17 x 11 picture claims a width of 4000.
TEST(HeifReaderTest, AnItemLargerThanThePictureIsRefused) {
    test::HeifSpec spec;
    spec.alpha = true;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, true);
    test::Bytes file = test::EncodeHeif(spec);
    std::vector<std::size_t> ispes;
    for (std::size_t i = 0; i + 20 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, "ispe", 4) == 0) ispes.push_back(i);
    }
    ASSERT_GE(ispes.size(), 2u) << "the picture's and its alpha plane's (coded and shown)";
    test::TempDir dir;
    test::WriteBytes(dir / "whole.heic", file);
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "whole.heic", picture), ConvertOk);
    const std::size_t alpha = ispes.back();
    file[alpha + 8] = 0;
    file[alpha + 9] = 0;
    file[alpha + 10] = 4000 >> 8;
    file[alpha + 11] = 4000 & 0xFF;
    test::WriteBytes(dir / "wide-alpha.heic", file);
    EXPECT_EQ(DecodeWideFile(dir / "wide-alpha.heic", picture), ConvertUnreadable);
}

// A grid of columns x rows items that all point at the coded data of `tile`.
test::Bytes HeifGridOfOneTile(const test::Bytes& tile, int tileSide, int columns, int rows,
                              std::uint16_t canvasWidth, std::uint16_t canvasHeight, bool inIdat) {
    GridFixture g;
    g.tiles = {tile};
    g.tileSide = tileSide;
    g.columns = columns;
    g.rows = rows;
    g.canvasWidth = canvasWidth;
    g.canvasHeight = canvasHeight;
    g.inIdat = inIdat;
    return HeifGrid(g);
}

// One row of two tiles.
test::Bytes HeifGridOfTwo(const test::Bytes& tile, int tileSide, std::uint16_t canvasWidth,
                          std::uint16_t canvasHeight, bool inIdat) {
    return HeifGridOfOneTile(tile, tileSide, 2, 1, canvasWidth, canvasHeight, inIdat);
}

// A grid is built on the canvas its description asks for, wherever the description lies (the
// reader reads it to hold it to the limits); the header probe reports that canvas.
TEST(HeifReaderTest, GridsDecodeOnTheirCanvas) {
    test::HeifSpec spec;
    spec.width = 64;
    spec.height = 64;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    const test::Bytes tile = test::EncodeHeif(spec);
    test::TempDir dir;
    test::WriteBytes(dir / "tile.heic", tile);
    Picture alone;
    ASSERT_EQ(DecodeWideFile(dir / "tile.heic", alone), ConvertOk);
    for (const bool inIdat : {true, false}) {
        SCOPED_TRACE(inIdat ? "description in idat" : "description in mdat");
        const test::Bytes file = HeifGridOfTwo(tile, 64, 128, 64, inIdat);
        ASSERT_FALSE(file.empty());
        test::WriteBytes(dir / "grid.heic", file);
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "grid.heic", picture), ConvertOk);
        ASSERT_EQ(picture.image.width(), 128);
        ASSERT_EQ(picture.image.height(), 64);
        for (int y = 0; y < 64; ++y) {
            const std::uint8_t* row = picture.image.Row(y);
            ASSERT_EQ(std::memcmp(row, alone.image.Row(y), 64 * 3), 0) << "left tile, row " << y;
            ASSERT_EQ(std::memcmp(row + 64 * 3, alone.image.Row(y), 64 * 3), 0)
                << "right tile, row " << y;
        }
        const std::optional<PictureSize> size = ReadPictureSize(dir / "grid.heic");
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, 128u);
        EXPECT_EQ(size->height, 64u);
    }
}

// The header walk steps through the iloc box once, each count held to the bytes left: the
// crafted file (scripts/make-crashers.py) whose grids sit behind thousands of entries of 65,535
// extents that take no bytes is sized at once, where a walk per grid through every extent loops
// about 3 x 10^11 times; the reader refuses it.
TEST(HeifReaderTest, HeaderWalkIsBoundedByTheBytesLeft) {
    const std::string path = std::string(VARNEL_TEST_DATA) +
                             "/converter/crashers/heif-iloc-walk-of-10-to-the-11-steps.heic";
    const std::optional<PictureSize> size = ReadPictureSize(path);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 64u);
    EXPECT_EQ(size->height, 64u);
    Picture picture;
    EXPECT_EQ(DecodeWideFile(path, picture), ConvertUnreadable);
}

test::Bytes PatternTile(int side, int seed, bool av1 = false) {
    test::HeifSpec spec;
    spec.av1 = av1;
    spec.width = side;
    spec.height = side;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    for (std::size_t i = 0; i < spec.samples.size(); i += 3) {
        spec.samples[i] = static_cast<std::uint16_t>((spec.samples[i] + 97 * seed) & 0xFF);
    }
    return test::EncodeHeif(spec);
}

test::Bytes Transformation(const char* type, std::uint8_t value) {
    return IsoBox(type, test::Bytes{value});
}

// libheif decodes each tile of a grid anew (16,384 tiles of one coded picture once took 26 s):
// a grid that repeats coded tiles more than 1,024 times is decoded a distinct tile at a time,
// and gives the pixels and size of the same grid whose every item has its own copy of the data,
// which libheif decodes (tiles overhanging the canvas cut, the grid's turns and mirrorings
// applied in order), with the same profile, EXIF block (its Orientation upright) and XMP packet.
TEST(HeifReaderTest, AGridThatRepeatsTilesDecodesAsTheSameGridWithCopies) {
    const test::Bytes first = PatternTile(64, 0);
    const test::Bytes second = PatternTile(64, 1);
    const test::Bytes av1 = PatternTile(64, 2, true);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(av1.empty());
    const struct {
        const char* name;
        std::vector<test::Bytes> tiles;
        std::uint16_t width, height;
        bool inIdat;
        std::vector<test::Bytes> transformations;
        bool tagged = false;
        int columns = 33;
    } cases[] = {
        // 1,023 repeats, within what libheif is handed: both files go through libheif
        {"32 x 32 tiles of one", {first}, 64 * 32, 64 * 32, true, {}, false, 32},
        {"one tile", {first}, 64 * 33, 64 * 32, true, {}},
        {"two tiles in turn, overhanging", {first, second}, 64 * 33 - 7, 64 * 32 - 30, false, {}},
        {"turned a quarter",
         {first, second},
         64 * 33,
         64 * 32 - 2,
         true,
         {Transformation("irot", 1)}},
        {"turned three quarters, mirrored",
         {first, second},
         64 * 33 - 1,
         64 * 32,
         true,
         {Transformation("irot", 3), Transformation("imir", 0)}},
        {"mirrored about the other axis, turned half round",
         {second, first},
         64 * 33,
         64 * 32,
         true,
         {Transformation("imir", 1), Transformation("irot", 2)}},
        {"AVIF, turned a quarter",
         {av1, PatternTile(64, 3, true)},
         64 * 33 - 3,
         64 * 32,
         true,
         {Transformation("irot", 1)}},
        {"tagged, turned a quarter",
         {first},
         64 * 33,
         64 * 32,
         true,
         {Transformation("irot", 1)},
         true},
    };
    const test::Bytes icc = test::IccProfile("Varnel grid profile");
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture g;
        g.tiles = c.tiles;
        g.columns = c.columns;
        g.rows = 32;
        g.canvasWidth = c.width;
        g.canvasHeight = c.height;
        g.inIdat = c.inIdat;
        g.gridProperties = c.transformations;
        if (c.tagged) {
            g.gridProperties.push_back(IsoBox("colr", test::Joined({{'p', 'r', 'o', 'f'}, icc})));
            g.exif = test::BuildExif({.model = "VarnelCam 7", .orientation = 6});
            g.xmp = test::XmpPacket("grid of one tile");
        }
        test::WriteBytes(dir / "shared.heic", HeifGrid(g));
        g.copies = true;
        test::WriteBytes(dir / "copies.heic", HeifGrid(g));
        Picture reference;
        ASSERT_EQ(DecodeWideFile(dir / "copies.heic", reference), ConvertOk);
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "shared.heic", picture), ConvertOk);
        ASSERT_EQ(picture.image.width(), reference.image.width());
        ASSERT_EQ(picture.image.height(), reference.image.height());
        EXPECT_TRUE(test::Pixels(picture.image) == test::Pixels(reference.image));
        EXPECT_EQ(picture.hasAlpha, false);
        EXPECT_EQ(picture.metadata.icc, reference.metadata.icc);
        EXPECT_EQ(picture.metadata.exif, reference.metadata.exif);
        EXPECT_EQ(picture.metadata.xmp, reference.metadata.xmp);
        if (c.tagged) {
            EXPECT_EQ(picture.metadata.icc, icc);
            ASSERT_FALSE(picture.metadata.exif.empty());
            EXPECT_EQ(FindExifOrientation(picture.metadata.exif).value, 1);
            EXPECT_EQ(picture.metadata.xmp, g.xmp);
        }
        const std::optional<PictureSize> size = ReadPictureSize(dir / "shared.heic");
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, static_cast<std::uint32_t>(reference.image.width()));
        EXPECT_EQ(size->height, static_cast<std::uint32_t>(reference.image.height()));
    }
}

// The crafted file of 16,384 items that all point at one coded tile converts, and the probe
// sizes it without libheif.
TEST(HeifReaderTest, SixteenThousandItemsOfOneTileDecode) {
    const test::Bytes tile = PatternTile(64, 0);
    test::TempDir dir;
    test::WriteBytes(dir / "tile.heic", tile);
    Picture alone;
    ASSERT_EQ(DecodeWideFile(dir / "tile.heic", alone), ConvertOk);
    test::WriteBytes(dir / "grid.heic", HeifGridOfOneTile(tile, 64, 128, 128, 8192, 8192, true));
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "grid.heic", picture), ConvertOk);
    ASSERT_EQ(picture.image.width(), 8192);
    ASSERT_EQ(picture.image.height(), 8192);
    for (const int place : {0, 129, 16383}) {
        const int x = 64 * (place % 128);
        const int y = 64 * (place / 128);
        for (int row = 0; row < 64; ++row) {
            ASSERT_EQ(std::memcmp(picture.image.Row(y + row) + 3 * x, alone.image.Row(row), 64 * 3),
                      0)
                << "place " << place << ", row " << row;
        }
    }
    const std::optional<PictureSize> size = ReadPictureSize(dir / "grid.heic");
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 8192u);
    EXPECT_EQ(size->height, 8192u);
}

// The walk of a grid that repeats its tiles refuses what it cannot take whole, cleanly: boxes cut
// short, a tile that is not there, a tile beyond the pixel limit, tiles that do not cover the
// canvas, an alpha item and a crop.
TEST(HeifReaderTest, AGridThatRepeatsTilesIsRefusedWhenItsWalkFails) {
    const test::Bytes tile = PatternTile(64, 0);
    GridFixture g;
    g.tiles = {tile};
    g.columns = 33;
    g.rows = 32;
    g.canvasWidth = 64 * 33;
    g.canvasHeight = 64 * 32;
    const test::Bytes good = HeifGrid(g);
    test::TempDir dir;
    test::WriteBytes(dir / "good.heic", good);
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir / "good.heic", picture), ConvertOk);
    const auto patched = [&](const char* type, std::size_t at, std::initializer_list<int> bytes) {
        test::Bytes file = good;
        const test::Bytes box = FoundBox(file, type);
        const auto found = std::search(file.begin(), file.end(), box.begin(), box.end());
        std::size_t i = static_cast<std::size_t>(found - file.begin()) + at;
        for (const int b : bytes) file[i++] = static_cast<std::uint8_t>(b);
        return file;
    };
    // The last dimg reference names item 0xFFFF, which does not exist.
    test::Bytes missing = good;
    const test::Bytes dimg = FoundBox(good, "dimg");
    const std::size_t dimgEnd =
        static_cast<std::size_t>(std::search(good.begin(), good.end(), dimg.begin(), dimg.end()) -
                                 good.begin()) +
        dimg.size();
    missing[dimgEnd - 2] = 0xFF;
    missing[dimgEnd - 1] = 0xFF;
    GridFixture uncovered = g;
    uncovered.canvasWidth = 64 * 33 + 1;
    GridFixture withAlpha = g;
    withAlpha.alphaItem = true;
    GridFixture cropped = g;
    cropped.gridProperties = {IsoBox("clap", test::Bytes(32, 0))};
    std::vector<std::pair<std::string, test::Bytes>> cases = {
        {"a tile that is not there", missing},
        // the tiles' ispe (the first) claims 60000 x 60000
        {"a tile beyond the pixel limit",
         patched("ispe", 12, {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60})},
        {"a tile wider than the canvas allows", patched("ispe", 12, {0, 0, 0x0D, 0x00})},
        {"tiles that do not cover the canvas", HeifGrid(uncovered)},
        {"a crop", HeifGrid(cropped)},
        {"an alpha item", HeifGrid(withAlpha)},
        {"a tile's data beyond the file", patched("iloc", 24, {0x7F})},
    };
    // Cut at the boxes' starts inside the meta box and at eighths of the file.
    for (const char* box : {"iinf", "iloc", "iprp", "ipma", "iref", "idat", "mdat"}) {
        const test::Bytes found = FoundBox(good, box);
        const auto at = std::search(good.begin(), good.end(), found.begin(), found.end());
        cases.push_back({std::string("cut inside ") + box, test::Bytes(good.begin(), at + 12)});
    }
    for (int eighth = 1; eighth < 8; ++eighth) {
        const auto size = static_cast<std::ptrdiff_t>(good.size() * eighth / 8);
        cases.push_back({"cut at " + std::to_string(eighth) + "/8",
                         test::Bytes(good.begin(), good.begin() + size)});
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        test::WriteBytes(dir / "bad.heic", bytes);
        EXPECT_EQ(DecodeWideFile(dir / "bad.heic", picture), ConvertUnreadable);
        EXPECT_TRUE(picture.image.empty());
        ReadPictureSize(dir / "bad.heic");  // whatever it says, it returns
    }
}

// Broken files are refused, and a picture whose header claims more than the pixel limit is refused
// before it is decoded.
TEST(HeifReaderTest, RefusesBrokenAndHugeFiles) {
    test::HeifSpec spec;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    const test::Bytes good = test::EncodeHeif(spec);
    test::TempDir dir;
    const std::pair<const char*, test::Bytes> cases[] = {
        {"ftyp only", test::Bytes(good.begin(), good.begin() + 32)},
        {"truncated",
         test::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"huge", PatchedIspe(good, 60000, 60000)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        test::WriteBytes(dir / "bad.heic", bytes);
        Picture picture;
        EXPECT_EQ(DecodeWideFile(dir / "bad.heic", picture), ConvertUnreadable);
        EXPECT_TRUE(picture.image.empty());
    }
    const std::optional<PictureSize> claimed = ReadPictureSize(dir / "bad.heic");
    ASSERT_TRUE(claimed.has_value()) << "the probe reads the claim without decoding";
    EXPECT_EQ(claimed->width, 60000u);
    EXPECT_EQ(dir.BackingFiles(), 0);
}

}  // namespace
}  // namespace varnel
