// Writes the fuzzers' seed files, made by the test fixtures and the converter's own writers, into
// DIR/<reader>/: make_seeds DIR
#include <filesystem>
#include <string>

#include "../tests/converter/fixtures.h"
#include "../tests/converter/webp_heif_fixtures.h"
#include "writers/jpeg_writer.h"
#include "writers/tiff_writer.h"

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

// WebP: lossy, lossless with alpha, with metadata chunks, animated; HEIF: HEIC at 8 and 10 bits
// with alpha and tags, AVIF with alpha.
void WebpHeifSeeds(const fs::path& dir) {
    const Bytes rgba = test::PatternRgba(16, 8);
    PictureMetadata tags;
    tags.exif = test::ExifBlock("Seed", "2024:01:02 03:04:05", 6);
    tags.icc = test::IccProfile("seed");
    tags.xmp = test::XmpPacket("seed");
    Seed(dir, "webp", "lossy.webp", test::EncodeWebp(rgba, 16, 8, false, false));
    const Bytes lossless = test::EncodeWebp(rgba, 16, 8, true, true);
    Seed(dir, "webp", "lossless-alpha.webp", lossless);
    Seed(dir, "webp", "tags.webp", test::AddWebpChunks(lossless, tags, true));
    Seed(dir, "webp", "animated.webp",
         test::EncodeAnimatedWebp({rgba, Bytes(rgba.size(), 9)}, 16, 8));
    test::HeifSpec spec;
    spec.width = 16;
    spec.height = 8;
    spec.samples = test::PatternSamples(16, 8, 8, false);
    spec.metadata = tags;
    Seed(dir, "heif", "tags.heic", test::EncodeHeif(spec));
    spec.metadata = {};
    spec.alpha = true;
    spec.bits = 10;
    spec.samples = test::PatternSamples(16, 8, 10, true);
    Seed(dir, "heif", "alpha-10bit.heic", test::EncodeHeif(spec));
    spec.av1 = true;
    spec.bits = 8;
    spec.samples = test::PatternSamples(16, 8, 8, true);
    Seed(dir, "heif", "alpha.avif", test::EncodeHeif(spec));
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
    WebpHeifSeeds(dir);
    return 0;
}
