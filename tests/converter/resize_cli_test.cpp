// varnel-convert --resize, --long-edge and --enlarge run as a program: the sizes written, the
// refusal of bad requests, and the quality of the result against Pillow's Lanczos resize.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "converter/cli/run_report.h"
#include "converter/converter.h"
#include "converter/decode.h"
#include "fixtures.h"

namespace varnel {
namespace {

// Runs a shell command line; its exit status, standard output and error together.
struct Ran {
    // Stays -1 if the pipe cannot be opened; Run also gives -1 for a command that did not exit
    // normally.
    int status = -1;
    std::string out;
};

Ran Run(const std::string& command) {
    Ran ran;
    // The deleter closes the pipe if appending to the output throws; on the normal path Run closes
    // it itself.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"),
                                               &::pclose);
    if (!pipe) return ran;
    char buffer[4096];
    // Reads until the command closes its output, so a long output cannot leave it blocked on a
    // full pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        ran.out.append(buffer, n);
    }
    // Releasing first keeps the deleter from closing the stream a second time; closing by hand is
    // what makes the exit status available.
    const int status = ::pclose(pipe.release());
    // pclose returns a wait status, not an exit code, so it has to be unpacked first.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// args reaches the shell as written, so it can hold several options, and callers put their own
// quotes round paths.
Ran Convert(const std::string& args) {
    return Run("'" VARNEL_CONVERT "' " + args);
}

// A smooth picture with some detail: colour ramps across and down, a soft ring in blue, thin
// lines and a small patch of checks.
test::Bytes Scene(int width, int height) {
    test::Bytes rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // u and v stay below 1, so the ramps end below 255, and the ring's blue stays between
            // 28 and 228: no channel needs clamping.
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            int r = static_cast<int>(255 * u);
            int g = static_cast<int>(255 * v);
            int b = static_cast<int>(128 + 100 * std::sin(12 * std::hypot(u - 0.5, v - 0.5)));
            // At 401 x 263 the lines fall on every 44th column and every 37th row.
            if (x % (width / 9) == 0 || y % (height / 7) == 0) r = g = b = 30;
            // The checks are 1/40 of each side, about 10 columns wide in scene.png and 40 in
            // photo.jpg. They come after the lines and overwrite them where the two meet.
            if (u > 0.6 && u < 0.8 && v > 0.6 && v < 0.8 &&
                (x * 40 / width + y * 40 / height) % 2) {
                r = 240, g = 240, b = 40;
            }
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b)});
        }
    }
    return rgb;
}

// scene.png (401 x 263) and photo.jpg (1600 x 1200) in dir.
void WriteScenes(const test::TempDir& dir) {
    test::PngFixture png;
    png.width = 401;
    png.height = 263;
    png.samples = Scene(png.width, png.height);
    test::WriteBytes(dir / "scene.png", test::EncodePng(png));
    test::BmpFixture bmp;
    bmp.width = 1600;
    bmp.height = 1200;
    bmp.rgb = Scene(bmp.width, bmp.height);
    test::WriteBytes(dir / "photo.bmp", test::EncodeBmp(bmp));
    ASSERT_EQ(ConvertToJpeg(dir / "photo.bmp", dir / "photo.jpg", false, 92, true, 0), ConvertOk);
}

TEST(ResizeCliTest, BadRequestsAreRefusedWithAReasonAndNothingWritten) {
    test::TempDir dir;
    WriteScenes(dir);
    // The first case pins the whole message; the later --resize values check only that the
    // rejected text is quoted back.
    const struct {
        const char* args;
        const char* reason;
    } cases[] = {
        {"--resize 0x0", "--resize needs WxH, W, xH or N% with sizes of at least 1, not '0x0'"},
        {"--resize 0%", "not '0%'"},
        {"--resize -5", "not '-5'"},
        {"--resize 10x-5", "not '10x-5'"},
        {"--resize big", "not 'big'"},
        {"--resize 99999999999x1", "not '99999999999x1'"},
        {"--long-edge 0", "--long-edge needs a whole number from 1 to"},
        {"--long-edge x", "--long-edge needs a whole number from 1 to"},
        {"--resize", "--resize needs a value"},
    };
    for (const auto& c : cases) {
        // The options go last on the command line, which is what leaves the bare --resize without
        // a value.
        const Ran ran =
            Convert("png '" + (dir / "scene.png") + "' '" + (dir / "out.png") + "' " + c.args);
        EXPECT_EQ(ran.status, kExitUsage) << c.args;
        EXPECT_NE(ran.out.find(c.reason), std::string::npos) << c.args << ": " << ran.out;
        EXPECT_FALSE(test::Exists(dir / "out.png")) << c.args;
    }
}

struct SizeOut {
    int width = 0;
    int height = 0;
};

// A file that does not decode gives 0 x 0, which matches none of the expected sizes.
SizeOut SizeOf(const std::string& path) {
    RasterImage image;
    if (DecodeImageFile(path, image) != ConvertOk) return {};
    return {image.width(), image.height()};
}

TEST(ResizeCliTest, OutputsHaveTheRequestedSize) {
    test::TempDir dir;
    WriteScenes(dir);
    // The tighter limit sets the scale and each side is rounded to nearest: for 150x100, 150/401
    // is smaller than 100/263, and 263 * 150/401 = 98.4 gives 98. With 50% and a long edge of 100,
    // the edge is tighter, and 65.6 gives 66.
    const struct {
        const char* source;
        const char* args;
        int width;
        int height;
    } cases[] = {
        {"scene.png", "--resize 150x100", 150, 98},
        {"scene.png", "--resize x40", 61, 40},
        {"scene.png", "--resize 77%", 309, 203},
        {"scene.png", "--resize 1000", 401, 263},
        {"scene.png", "--resize 1000 --enlarge", 1000, 656},
        {"scene.png", "--long-edge 802 --enlarge", 802, 526},
        {"scene.png", "--resize 50% --long-edge 100", 100, 66},
        // From reduced decodes: sizes are taken from the whole picture.
        {"photo.jpg", "--long-edge 200", 200, 150},
        {"photo.jpg", "--resize 12%", 192, 144},
        {"photo.jpg", "--resize 399x500", 399, 299},
        {"photo.jpg", "--resize 1601 --enlarge", 1601, 1201},
    };
    for (const auto& c : cases) {
        const std::string out = dir / "out.png";
        const Ran ran = Convert("png '" + (dir / c.source) + "' '" + out + "' " + c.args);
        // Stops the test here, since out.png could still be the previous case's file and would
        // then be measured instead.
        ASSERT_EQ(ran.status, kExitAllDone) << c.args << ": " << ran.out;
        const SizeOut size = SizeOf(out);
        EXPECT_EQ(size.width, c.width) << c.source << " " << c.args;
        EXPECT_EQ(size.height, c.height) << c.source << " " << c.args;
    }
}

// A python3 that has Pillow (CI installs python3-pil), or empty.
std::string PythonWithPillow() {
    // Takes the first interpreter that can import PIL. The second path helps when the python3
    // found first lacks Pillow; a missing interpreter just gives a nonzero status.
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        if (Run(std::string(python) + " -c 'import PIL'").status == 0) return python;
    }
    return {};
}

// Pillow resizes source to the size of ours with its Lanczos filter; the mean absolute
// difference of each channel, red, green and blue.
std::vector<double> DifferenceFromPillow(const std::string& python, const std::string& source,
                                         const std::string& ours) {
    // The script goes to the shell inside double quotes, so it uses only single quotes itself. The
    // getattr finds LANCZOS both in Pillow releases that have the Resampling enum and in those
    // that keep it on Image.
    const std::string script =
        "import sys\n"
        "from PIL import Image, ImageChops, ImageStat\n"
        "lanczos = getattr(Image, 'Resampling', Image).LANCZOS\n"
        "ours = Image.open(sys.argv[2]).convert('RGB')\n"
        "theirs = Image.open(sys.argv[1]).convert('RGB').resize(ours.size, lanczos)\n"
        "print(*ImageStat.Stat(ImageChops.difference(ours, theirs)).mean)\n";
    const Ran ran = Run(python + " -c \"" + script + "\" '" + source + "' '" + ours + "'");
    std::istringstream numbers(ran.out);
    std::vector<double> means;
    // Reading stops at the first text that is not a number, so a Python error message yields too
    // few means, which the caller detects by the count.
    for (double mean; numbers >> mean;) means.push_back(mean);
    return means;
}

TEST(ResizeCliTest, ResultsStayCloseToPillowsLanczos) {
    const std::string python = PythonWithPillow();
    if (python.empty())
        GTEST_SKIP() << "python3 with Pillow not found (apt-get install python3-pil)";
    test::TempDir dir;
    WriteScenes(dir);
    // Pillow resizes from the full-size source, so the photo.jpg cases also measure what decoding
    // at a reduced scale costs in quality.
    const struct {
        const char* source;
        const char* args;
    } cases[] = {
        {"scene.png", "--resize 150x100"}, {"scene.png", "--resize 77%"},
        {"scene.png", "--resize x40"},     {"scene.png", "--resize 1000 --enlarge"},
        {"photo.jpg", "--long-edge 200"},  // decoded at 1/8
        {"photo.jpg", "--resize 12%"},     // at 1/8, then resampled
        {"photo.jpg", "--resize 30%"},     // at 1/2
        {"photo.jpg", "--resize 1000"},    // in full
    };
    for (const auto& c : cases) {
        const std::string out = dir / "out.png";
        ASSERT_EQ(Convert("png '" + (dir / c.source) + "' '" + out + "' " + c.args).status,
                  kExitAllDone);
        const std::vector<double> means = DifferenceFromPillow(python, dir / c.source, out);
        // Without this check an empty result would pass, as the loop below would have nothing to
        // compare.
        ASSERT_EQ(means.size(), 3u) << c.args;
        // The limit is in levels of 0 to 255, averaged over the picture for each channel, so small
        // local differences at sharp edges are tolerated.
        for (const double mean : means) EXPECT_LT(mean, 1.5) << c.source << " " << c.args;
    }
}

}  // namespace
}  // namespace varnel
