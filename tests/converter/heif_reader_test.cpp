// HEIF (HEIC) and AVIF through the wider set of readers: pictures as libheif's reference decode
// gives them, deep samples reduced to 8 bits, the metadata items, the header probe and refusals.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstring>

#include "converter/decode.h"
#include "converter/picture_size.h"
#include "exif_fixtures.h"
#include "tags/exif_orientation.h"
#include "webp_heif_fixtures.h"

namespace varnel {
namespace {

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

void Put(test::Bytes& out, std::uint32_t value, int bytes) {
    for (int b = bytes - 1; b >= 0; --b) out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
}

test::Bytes IsoBox(const char* type, const test::Bytes& payload, int version = -1) {
    test::Bytes box;
    Put(box, static_cast<std::uint32_t>(payload.size() + (version < 0 ? 8 : 12)), 4);
    box.insert(box.end(), type, type + 4);
    if (version >= 0) Put(box, static_cast<std::uint32_t>(version) << 24, 4);
    box.insert(box.end(), payload.begin(), payload.end());
    return box;
}

test::Bytes Joined(std::initializer_list<test::Bytes> parts) {
    test::Bytes all;
    for (const test::Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The box of the given type inside a file, header included (the first found by its name).
test::Bytes FoundBox(const test::Bytes& file, const char* type) {
    for (std::size_t i = 4; i + 4 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, type, 4) != 0) continue;
        const std::size_t size = (std::size_t{file[i - 4]} << 24) | (file[i - 3] << 16) |
                                 (file[i - 2] << 8) | file[i - 1];
        if (size >= 8 && i - 4 + size <= file.size()) {
            return test::Bytes(file.begin() + static_cast<std::ptrdiff_t>(i - 4),
                               file.begin() + static_cast<std::ptrdiff_t>(i - 4 + size));
        }
    }
    return {};
}

// A HEIC whose primary picture is a grid of columns x rows tiles, every one an item of its own
// whose data is the coded picture of `tile` (a one-picture HEIC of tileSide x tileSide without
// tags, as libheif writes it), stored once, on a canvas of the given size. The grid's description
// lies in the idat box or in the mdat box.
test::Bytes HeifGridOfOneTile(const test::Bytes& tile, int tileSide, int columns, int rows,
                              std::uint16_t canvasWidth, std::uint16_t canvasHeight, bool inIdat) {
    const test::Bytes hvcc = FoundBox(tile, "hvcC");
    const test::Bytes mdat = FoundBox(tile, "mdat");
    if (hvcc.empty() || mdat.size() <= 8) return {};
    const test::Bytes coded(mdat.begin() + 8, mdat.end());
    const auto tiles = static_cast<std::uint16_t>(columns * rows);
    const std::uint16_t gridId = tiles + 1;
    test::Bytes grid = {0, 0, static_cast<std::uint8_t>(rows - 1),
                        static_cast<std::uint8_t>(columns - 1)};  // version, flags, rows, columns
    Put(grid, canvasWidth, 2);
    Put(grid, canvasHeight, 2);
    const auto infe = [](std::uint16_t id, const char* type) {
        test::Bytes entry;
        Put(entry, id, 2);
        Put(entry, 0, 2);
        entry.insert(entry.end(), type, type + 4);
        entry.push_back(0);
        return IsoBox("infe", entry, 2);
    };
    const auto ispe = [](std::uint32_t width, std::uint32_t height) {
        test::Bytes extent;
        Put(extent, width, 4);
        Put(extent, height, 4);
        return IsoBox("ispe", extent, 0);
    };
    const test::Bytes ftyp = IsoBox("ftyp", test::Bytes{'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i',
                                                        'f', '1', 'h', 'e', 'i', 'c'});
    const auto meta = [&](std::uint32_t mdatData) {
        test::Bytes hdlr(4, 0);
        hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
        hdlr.resize(hdlr.size() + 13, 0);
        test::Bytes pitm;
        Put(pitm, gridId, 2);
        test::Bytes iinf;
        Put(iinf, gridId, 2);
        for (std::uint16_t id = 1; id <= tiles; ++id) iinf = Joined({iinf, infe(id, "hvc1")});
        iinf = Joined({iinf, infe(gridId, "grid")});
        test::Bytes iloc = {0x44, 0x00};  // 4-byte offsets and lengths, no base offset
        Put(iloc, gridId, 2);
        const auto place = [&](std::uint16_t id, int method, std::uint32_t at, std::size_t size) {
            Put(iloc, id, 2);
            Put(iloc, static_cast<std::uint32_t>(method), 2);
            Put(iloc, 0, 2);
            Put(iloc, 1, 2);
            Put(iloc, at, 4);
            Put(iloc, static_cast<std::uint32_t>(size), 4);
        };
        for (std::uint16_t id = 1; id <= tiles; ++id) place(id, 0, mdatData, coded.size());
        place(gridId, inIdat ? 1 : 0,
              inIdat ? 0 : mdatData + static_cast<std::uint32_t>(coded.size()), grid.size());
        const test::Bytes ipco = IsoBox("ipco", Joined({hvcc,
                                                        ispe(static_cast<std::uint32_t>(tileSide),
                                                             static_cast<std::uint32_t>(tileSide)),
                                                        ispe(canvasWidth, canvasHeight)}));
        test::Bytes ipma;
        Put(ipma, gridId, 4);
        for (std::uint16_t id = 1; id <= tiles; ++id) {
            Put(ipma, id, 2);
            ipma.insert(ipma.end(), {2, 0x81, 0x02});
        }
        Put(ipma, gridId, 2);
        ipma.insert(ipma.end(), {1, 0x03});
        test::Bytes dimg;
        Put(dimg, gridId, 2);
        Put(dimg, tiles, 2);
        for (std::uint16_t id = 1; id <= tiles; ++id) Put(dimg, id, 2);
        return IsoBox("meta",
                      Joined({IsoBox("hdlr", hdlr, 0), IsoBox("pitm", pitm, 0),
                              IsoBox("iinf", iinf, 0), IsoBox("iloc", iloc, 1),
                              IsoBox("iprp", Joined({ipco, IsoBox("ipma", ipma, 0)})),
                              IsoBox("iref", IsoBox("dimg", dimg), 0),
                              inIdat ? IsoBox("idat", grid) : test::Bytes{}}),
                      0);
    };
    // The meta box's size does not depend on the offsets within it.
    const std::uint32_t mdatData = static_cast<std::uint32_t>(ftyp.size() + meta(0).size() + 8);
    return Joined({ftyp, meta(mdatData), IsoBox("mdat", inIdat ? coded : Joined({coded, grid}))});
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

// libheif decodes each tile of a grid anew: a grid may repeat one coded tile 1,024 times (32 x 32
// tiles, 1,023 repeats) and decodes; one that repeats it more (33 x 32) is refused before libheif
// reads it (16,384 such tiles once took 26 s). The header probe sizes both.
TEST(HeifReaderTest, AGridThatRepeatsOneTileTooOftenIsRefused) {
    test::HeifSpec spec;
    spec.width = 64;
    spec.height = 64;
    spec.samples = test::PatternSamples(spec.width, spec.height, 8, false);
    const test::Bytes tile = test::EncodeHeif(spec);
    test::TempDir dir;
    test::WriteBytes(dir / "tile.heic", tile);
    Picture alone;
    ASSERT_EQ(DecodeWideFile(dir / "tile.heic", alone), ConvertOk);
    const struct {
        int columns, rows;
        ConvertResult result;
    } cases[] = {{32, 32, ConvertOk}, {33, 32, ConvertUnreadable}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        const auto width = static_cast<std::uint16_t>(64 * c.columns);
        const auto height = static_cast<std::uint16_t>(64 * c.rows);
        test::WriteBytes(dir / "grid.heic",
                         HeifGridOfOneTile(tile, 64, c.columns, c.rows, width, height, true));
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "grid.heic", picture), c.result);
        if (c.result == ConvertOk) {
            ASSERT_EQ(picture.image.width(), width);
            ASSERT_EQ(picture.image.height(), height);
            const int x = 64 * (c.columns - 1);
            const int y = 64 * (c.rows - 1);
            EXPECT_EQ(std::memcmp(picture.image.Row(y + 5) + 3 * x, alone.image.Row(5), 64 * 3), 0)
                << "the last tile is the coded tile";
        }
        const std::optional<PictureSize> size = ReadPictureSize(dir / "grid.heic");
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, width);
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
