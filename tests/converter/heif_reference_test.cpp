// The public AVIF pictures that show the range and alpha item rules, decoded side by side with
// the format's reference decoder (avifdec, Debian's libavif-bin). Runs only where the public
// pictures and avifdec are there, and says so when skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/decode.h"
#include "converter/raster_image.h"
#include "fixtures.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

const fs::path kAvif = fs::path(VARNEL_SHARED_DIR) / "corpus-wide/avif";

// The picture as 32-bit alpha-red-green-blue, opaque where it has no alpha.
test::Bytes AsArgb(const Picture& picture) {
    if (picture.image.bitsPerPixel() == 32) return test::Pixels(picture.image);
    RasterImage rgb;
    EXPECT_TRUE(ConvertDepth(picture.image, rgb, 24));
    const test::Bytes pixels = test::Pixels(rgb);
    test::Bytes out;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
        out.insert(out.end(), {255, pixels[i], pixels[i + 1], pixels[i + 2]});
    }
    return out;
}

TEST(HeifReferenceTest, RangeAndAlphaItemAsAvifdecGivesThem) {
    if (!fs::is_directory(kAvif)) GTEST_SKIP() << "no public pictures at " << kAvif;
    if (std::system("avifdec --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "avifdec (libavif-bin) is not installed";
    }
    test::TempDir dir;
    const struct {
        const char* file;
        const char* options;
        bool alpha;
    } cases[] = {
        {"libavif__android_jni_avifandroidjni_src_androidTest_assets_avif_fox.profile0.10bpc."
         "yuv420.monochrome.avif",
         "", false},
        {"libavif__android_jni_avifandroidjni_src_androidTest_assets_avif_fox.profile2.12bpc."
         "yuv420.monochrome.avif",
         "", false},
        // avifdec of Debian 12 takes an alpha item without its size property only when not
        // strict; its colours differ from libheif's by a level, its alpha not at all.
        {"libavif__tests_data_alpha_noispe.avif", "--no-strict", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path source = kAvif / c.file;
        ASSERT_TRUE(fs::exists(source));
        const std::string command = "avifdec -d 8 " + std::string(c.options) + " '" +
                                    source.string() + "' '" + (dir / "ref.png") + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Picture reference;
        Picture ours;
        ASSERT_EQ(DecodeWideFile(dir / "ref.png", reference), ConvertOk);
        ASSERT_EQ(DecodeWideFile(source.string(), ours), ConvertOk);
        EXPECT_EQ(ours.hasAlpha, c.alpha);
        const test::Bytes want = AsArgb(reference);
        const test::Bytes got = AsArgb(ours);
        ASSERT_EQ(got.size(), want.size());
        int worstColour = 0;
        int worstAlpha = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const int difference = std::abs(int{got[i]} - int{want[i]});
            int& worst = i % 4 == 0 ? worstAlpha : worstColour;
            worst = std::max(worst, difference);
        }
        EXPECT_EQ(worstAlpha, 0);
        EXPECT_LE(worstColour, c.alpha ? 1 : 0);
    }
}

}  // namespace
}  // namespace varnel
