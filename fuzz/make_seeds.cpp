// Writes the fuzzers' seed files, made by the test fixtures and the converter's own writers, into
// DIR/<reader>/: make_seeds DIR
#include <filesystem>
#include <string>

#include "../tests/converter/exif_fixtures.h"
#include "../tests/converter/fixtures.h"
#include "../tests/converter/heif_grid_fixtures.h"
#include "../tests/converter/tag_fixtures.h"
#include "../tests/converter/webp_heif_fixtures.h"
#include "../tests/converter/wide_fixtures.h"
#include "codecs/writers/jpeg_writer.h"
#include "codecs/writers/tiff_writer.h"

namespace fs = std::filesystem;
using namespace varnel;
using test::Bytes;

namespace {

void Seed(const fs::path& dir, const std::string& reader, const std::string& name,
          const Bytes& bytes) {
    fs::create_directories(dir / reader);
    test::WriteBytes((dir / reader / name).string(), bytes);
    fs::create_directories(dir / "all");
    test::WriteBytes((dir / "all" / (reader + "-" + name)).string(), bytes);
}

// BMP files at every depth and compression, and GIF files, for the wider readers.
void SeedWideBmp(const fs::path& dir) {
    std::vector<std::uint32_t> indexes;
    for (int i = 0; i < 15; ++i) indexes.push_back(static_cast<std::uint32_t>(i % 2));
    for (const int bits : {1, 4, 8}) {
        test::BmpAnyFixture f;
        f.width = 5;
        f.height = 3;
        f.bitCount = bits;
        f.palette = test::BmpPalette(1 << bits);
        f.data = test::PackBmpRows(indexes, 5, 3, bits);
        Seed(dir, "wide_bmp", std::to_string(bits) + "bit.bmp", test::EncodeBmpAny(f));
    }
    test::BmpAnyFixture f;
    f.width = 5;
    f.height = 3;
    f.palette = test::BmpPalette(256);
    f.compression = 1;
    f.data = {2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 1, 8, 0, 0, 0, 1};
    Seed(dir, "wide_bmp", "rle8.bmp", test::EncodeBmpAny(f));
    f.bitCount = 4;
    f.compression = 2;
    f.palette = test::BmpPalette(16);
    f.data = {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1};
    Seed(dir, "wide_bmp", "rle4.bmp", test::EncodeBmpAny(f));
    f.palette.clear();
    f.bitCount = 16;
    f.compression = 3;
    f.masks = {0xF800, 0x07E0, 0x001F};
    f.data = test::PackBmpRows(std::vector<std::uint32_t>(15, 0x1234), 5, 3, 16);
    Seed(dir, "wide_bmp", "565.bmp", test::EncodeBmpAny(f));
    f.bitCount = 32;
    f.headerSize = 124;
    f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    f.data = test::PackBmpRows(std::vector<std::uint32_t>(15, 0x80402010), 5, 3, 32);
    Seed(dir, "wide_bmp", "v5-alpha.bmp", test::EncodeBmpAny(f));
}

void SeedWideGif(const fs::path& dir) {
    test::GifFixture gif;
    gif.width = 6;
    gif.height = 5;
    for (int i = 0; i < 4; ++i) gif.globalColours.insert(gif.globalColours.end(), {0, 80, 160});
    test::GifFrame frame;
    frame.width = 6;
    frame.height = 5;
    for (int i = 0; i < 30; ++i) frame.indexes.push_back(static_cast<std::uint8_t>(i % 4));
    gif.frames = {frame};
    Seed(dir, "wide_gif", "plain.gif", test::EncodeGif(gif));
    gif.frames[0].interlace = true;
    gif.frames[0].transparent = 2;
    Seed(dir, "wide_gif", "interlaced-transparent.gif", test::EncodeGif(gif));
    test::GifFrame small = frame;
    small.left = 2;
    small.top = 1;
    small.width = 3;
    small.height = 2;
    small.indexes.resize(6);
    small.localColours = Bytes(3 * 4, 50);
    gif.frames = {small, frame};
    Seed(dir, "wide_gif", "two-frames.gif", test::EncodeGif(gif));
}

void SeedWidePng(const fs::path& dir) {
    test::PngFixture png;
    png.width = 4;
    png.height = 3;
    png.colourType = 6;
    png.samples = Bytes(48, 0x80);
    Seed(dir, "wide_png", "rgba.png", test::EncodePng(png));
    png.colourType = 3;
    png.samples = Bytes(12, 1);
    png.palette = {1, 2, 3, 4, 5, 6};
    png.chunks = {{"tRNS", {0, 99}}};
    Seed(dir, "wide_png", "palette-trns.png", test::EncodePng(png));
}

// WebP: lossy, lossless with alpha, with metadata chunks, animated; HEIF: HEIC at 8 and 10 bits
// with alpha and tags, AVIF with alpha.
void WebpHeifSeeds(const fs::path& dir) {
    const Bytes rgba = test::PatternRgba(16, 8);
    PictureMetadata tags;
    tags.exif = test::BuildExif({.model = "Seed", .orientation = 6});
    tags.icc = test::IccProfile("seed");
    tags.xmp = test::XmpPacket("seed");
    Seed(dir, "wide_webp", "lossy.webp", test::EncodeWebp(rgba, 16, 8, false, false));
    const Bytes lossless = test::EncodeWebp(rgba, 16, 8, true, true);
    Seed(dir, "wide_webp", "lossless-alpha.webp", lossless);
    Seed(dir, "wide_webp", "tags.webp", test::AddWebpChunks(lossless, tags, true));
    Seed(dir, "wide_webp", "animated.webp",
         test::EncodeAnimatedWebp({rgba, Bytes(rgba.size(), 9)}, 16, 8));
    test::HeifSpec spec;
    spec.width = 16;
    spec.height = 8;
    spec.samples = test::PatternSamples(16, 8, 8, false);
    spec.metadata = tags;
    Seed(dir, "wide_heif", "tags.heic", test::EncodeHeif(spec));
    spec.metadata = {};
    spec.alpha = true;
    spec.bits = 10;
    spec.samples = test::PatternSamples(16, 8, 10, true);
    Seed(dir, "wide_heif", "alpha-10bit.heic", test::EncodeHeif(spec));
    spec.av1 = true;
    spec.bits = 8;
    spec.samples = test::PatternSamples(16, 8, 8, true);
    Seed(dir, "wide_heif", "alpha.avif", test::EncodeHeif(spec));
    // Grids that repeat two coded tiles of 64 x 64 more than 1,024 times on a small canvas,
    // decoded a distinct tile at a time, one of them turned and mirrored (the encoder codes
    // smaller pictures padded to that size, which a tile's ispe may not hide).
    test::HeifSpec tile;
    tile.width = 64;
    tile.height = 64;
    tile.samples = test::PatternSamples(64, 64, 8, false);
    const Bytes first = test::EncodeHeif(tile);
    for (std::uint16_t& sample : tile.samples) sample = static_cast<std::uint16_t>(255 - sample);
    test::GridFixture grid;
    grid.tiles = {first, test::EncodeHeif(tile)};
    grid.tileSide = 64;
    grid.columns = 33;
    grid.rows = 32;
    grid.canvasWidth = 523;
    grid.canvasHeight = 512;
    Seed(dir, "wide_heif", "shared-tiles.heic", test::HeifGrid(grid));
    grid.gridProperties = {test::IsoBox("irot", Bytes{1}), test::IsoBox("imir", Bytes{1})};
    Seed(dir, "wide_heif", "shared-tiles-turned.heic", test::HeifGrid(grid));
}

// JPEG for the wider reader: CMYK with and without Adobe's marker, YCCK, and RGB with EXIF, XMP
// and an ICC profile in two pieces.
void SeedWideJpeg(const fs::path& dir) {
    test::JpegFixture jpeg;
    jpeg.width = 9;
    jpeg.height = 5;
    jpeg.quality = 90;
    for (int i = 0; i < 9 * 5 * 4; ++i) jpeg.samples.push_back(static_cast<std::uint8_t>(i * 13));
    jpeg.colours = test::JpegColours::Cmyk;
    Seed(dir, "wide_jpeg", "cmyk.jpg", test::EncodeJpeg(jpeg));
    jpeg.adobe = true;
    Seed(dir, "wide_jpeg", "cmyk-adobe.jpg", test::EncodeJpeg(jpeg));
    jpeg.colours = test::JpegColours::Ycck;
    Seed(dir, "wide_jpeg", "ycck.jpg", test::EncodeJpeg(jpeg));
    jpeg = {};
    jpeg.width = 9;
    jpeg.height = 5;
    jpeg.samples = test::PatternRgb(9, 5);
    const Bytes profile = test::SrgbProfile("seed");
    const std::size_t half = profile.size() / 2;
    jpeg.markers = {
        test::ExifMarker(test::BuildExif({.model = "Seed", .orientation = 6})),
        test::XmpMarker("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"),
        test::IccMarker(Bytes(profile.begin(), profile.begin() + static_cast<std::ptrdiff_t>(half)),
                        1, 2),
        test::IccMarker(Bytes(profile.begin() + static_cast<std::ptrdiff_t>(half), profile.end()),
                        2, 2),
    };
    Seed(dir, "wide_jpeg", "tags.jpg", test::EncodeJpeg(jpeg));
}

Bytes Written(const fs::path& dir, const RasterImage& image, bool tiff, bool grey) {
    const std::string path = (dir / "written.tmp").string();
    if (tiff) {
        TiffWriter writer;
        writer.Prepare(path, image, grey ? 8 : 24) && writer.Encode();
    } else {
        JpegWriter writer;
        writer.Prepare(path, image, 75, grey, true, 0) && writer.Encode();
    }
    Bytes bytes = test::ReadBytes(path);
    fs::remove(path);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    const RasterImage image = test::MakeImage(9, 5, 24, test::PatternRgb(9, 5));
    for (bool grey : {false, true}) {
        const std::string name = grey ? "grey" : "rgb";
        Seed(dir, "jpeg", name + ".jpg", Written(dir, image, false, grey));
        Seed(dir, "tiff", name + ".tif", Written(dir, image, true, grey));
    }
    test::PngFixture png;
    png.width = 9;
    png.height = 5;
    png.samples = test::PatternRgb(9, 5);
    Seed(dir, "png", "rgb.png", test::EncodePng(png));
    png.interlaced = true;
    Seed(dir, "png", "adam7.png", test::EncodePng(png));
    png = {};
    png.width = 5;
    png.colourType = 3;
    png.bitDepth = 2;
    png.samples = {0, 1, 2, 3, 1};
    png.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Seed(dir, "png", "palette2.png", test::EncodePng(png));
    png = {};
    png.width = 3;
    png.colourType = 4;
    png.samples = {1, 2, 3, 4, 5, 6};
    png.chunks = {{"gAMA", {0, 1, 0x86, 0xA0}}};
    Seed(dir, "png", "grey-alpha-gamma.png", test::EncodePng(png));
    test::BmpFixture bmp;
    bmp.width = 5;
    bmp.height = 3;
    bmp.rgb = test::PatternRgb(5, 3);
    Seed(dir, "bmp", "bottom-up.bmp", test::EncodeBmp(bmp));
    bmp.headerSize = 12;
    Seed(dir, "bmp", "os2.bmp", test::EncodeBmp(bmp));
    Bytes palette(768, 40);
    Seed(dir, "pcx", "8bit.pcx", test::EncodePcx(9, 5, 8, Bytes(45, 7), palette));
    Seed(dir, "pcx", "24bit.pcx", test::EncodePcx(9, 5, 24, test::PatternRgb(9, 5)));
    Bytes pcd(2304);
    for (std::size_t i = 0; i < pcd.size(); ++i) pcd[i] = static_cast<std::uint8_t>(i * 7);
    Seed(dir, "photocd", "rows.bin", pcd);
    SeedWideJpeg(dir);
    SeedWideBmp(dir);
    SeedWideGif(dir);
    SeedWidePng(dir);
    // TIFF with an alpha sample, written as varnel-convert writes it.
    {
        const RasterImage argb = test::MakeImage(4, 3, 32, Bytes(48, 0x60));
        const std::string path = (dir / "written.tmp").string();
        TiffWriter writer;
        writer.SetAlpha(true);
        writer.Prepare(path, argb, 24) && writer.Encode();
        Seed(dir, "wide_tiff", "rgba.tif", test::ReadBytes(path));
        fs::remove(path);
        Seed(dir, "wide_tiff", "rgb.tif", Written(dir, image, true, false));
    }
    WebpHeifSeeds(dir);
    return 0;
}
