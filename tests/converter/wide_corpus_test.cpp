// The wider BMP reader over the BMP Suite in the shared corpus of other projects' pictures: each
// file with a reference rendering in the suite's html/ folder decodes to that rendering. Where the
// suite gives two renderings of pixels no run-length code reaches, the one that leaves them at
// palette index 0 ("-0") is ours. Skipped where the corpus is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "converter/decode.h"
#include "support/shared_data.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = test::SharedDir() / "corpus/bmp/bmpsuite";

// Alpha, red, green, blue of every pixel; opaque where the picture has no transparency.
std::vector<std::uint8_t> Argb(const Picture& picture) {
    const RasterImage& image = picture.image;
    RasterImage rgb;
    const bool alpha = image.bitsPerPixel() == 32 && picture.hasAlpha;
    if (!alpha && !ConvertDepth(image, rgb, 24)) return {};
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (alpha) {
                out.insert(out.end(), image.Row(y) + 4 * x, image.Row(y) + 4 * x + 4);
            } else {
                out.push_back(255);
                out.insert(out.end(), rgb.Row(y) + 3 * x, rgb.Row(y) + 3 * x + 3);
            }
        }
    }
    return out;
}

// Largest difference of any channel between two renderings; colours of pixels transparent in
// both are not compared.
int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int most = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
        if (a[i] == 0 && b[i] == 0) continue;
        for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(a[i + c] - b[i + c]));
    }
    return most;
}

// Files whose rendering in the suite differs from ours by the format's own leeway.
int Leeway(const std::string& name) {
    // The unused top bit of 5-5-5 pixels is not alpha; the suite's rendering shows it as alpha.
    if (name == "rgb16faketrns") return 255;
    return 0;
}

TEST(WideCorpusTest, BmpSuiteFilesMatchTheirRenderings) {
    VARNEL_NEED_SHARED(kSuite);
    int compared = 0;
    for (const char* group : {"g", "q"}) {
        for (const auto& entry : fs::directory_iterator(kSuite / group)) {
            const std::string name = entry.path().stem().string();
            fs::path reference = kSuite / "html" / (name + "-0.png");
            if (!fs::exists(reference)) reference = kSuite / "html" / (name + ".png");
            if (entry.path().extension() != ".bmp" || !fs::exists(reference)) continue;
            SCOPED_TRACE(entry.path().string());
            Picture ours;
            Picture expected;
            ASSERT_EQ(DecodeWideFile(entry.path().string(), ours), ConvertOk);
            // Renderings of wide bit fields are 16-bit PNG files, which the readers refuse.
            if (DecodeWideFile(reference.string(), expected) != ConvertOk) continue;
            ASSERT_EQ(ours.image.width(), expected.image.width());
            ASSERT_EQ(ours.image.height(), expected.image.height());
            EXPECT_LE(MaxDifference(Argb(ours), Argb(expected)), Leeway(name));
            ++compared;
        }
    }
    EXPECT_GE(compared, 20);
    std::cout << compared << " BMP Suite files compared with their renderings\n";
}

}  // namespace
}  // namespace varnel
