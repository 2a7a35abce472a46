#include <gtest/gtest.h>

#include "converter/cli/options.h"
#include "converter/converter.h"
#include "converter/decode.h"
#include "fixtures.h"

namespace varnel {
namespace {

TEST(CliTest, ParsesBothFormsAndRefusesMisuse) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::vector<std::pair<std::string, std::string>> jobs;
    } cases[] = {
        {{"jpeg", "a.png", "b.jpg"}, true, {{"a.png", "b.jpg"}}},
        {{"png", "-o", "out", "x/a.tif", "b.jpeg", "c"},
         true,
         {{"x/a.tif", "out/a.png"}, {"b.jpeg", "out/b.png"}, {"c", "out/c.png"}}},
        {{"tif", "--grey", "-o", "out/", ".hidden"}, true, {{".hidden", "out/.hidden.tif"}}},
        {{"bmp", "s.pcx", "--quality", "5", "t.bmp"}, true, {{"s.pcx", "t.bmp"}}},
        {{}, false, {}},
        {{"gif", "a", "b"}, false, {}},
        {{"jpeg", "a"}, false, {}},
        {{"jpeg", "a", "b", "c"}, false, {}},
        {{"jpeg", "a", "b", "--quality"}, false, {}},
        {{"jpeg", "a", "b", "--quality", "high"}, false, {}},
        {{"jpeg", "a", "b", "--fast"}, false, {}},
        {{"jpeg", "-o", "out"}, false, {}},
    };
    for (const Case& c : cases) {
        CliOptions options;
        std::string error;
        const std::string line = ::testing::PrintToString(c.args);
        ASSERT_EQ(ParseCliOptions(c.args, options, error), c.ok) << line << " " << error;
        if (c.ok) {
            EXPECT_EQ(CliJobs(options), c.jobs) << line;
        } else {
            EXPECT_FALSE(error.empty()) << line;
        }
    }
}

TEST(CliTest, HelpAndVersionAreFoundAnywhere) {
    struct Case {
        std::vector<std::string> args;
        CliInfoRequest request;
    } cases[] = {
        {{"--help"}, CliInfoRequest::Help},
        {{"-h"}, CliInfoRequest::Help},
        {{"jpeg", "a.png", "--help"}, CliInfoRequest::Help},
        {{"--version"}, CliInfoRequest::Version},
        {{"--version", "-h"}, CliInfoRequest::Version},
        {{"jpeg", "a.png", "b.jpg"}, CliInfoRequest::None},
        {{"-help"}, CliInfoRequest::None},
        {{}, CliInfoRequest::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindCliInfoRequest(c.args), c.request) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(CliVersionText().rfind("varnel-convert ", 0), 0u);
    EXPECT_EQ(CliVersionText().back(), '\n');
}

TEST(CliTest, OptionsReachTheOperation) {
    test::TempDir dir;
    test::WriteBytes(dir / "s.bmp", [] {
        test::BmpFixture layout;
        layout.width = 32;
        layout.height = 32;
        layout.rgb = test::PatternRgb(32, 32);
        return test::EncodeBmp(layout);
    }());
    CliOptions options;
    std::string error;
    ASSERT_TRUE(ParseCliOptions({"jpeg", dir / "s.bmp", dir / "t.jpg", "--grey", "--quality", "30",
                                 "--smoothing", "20", "--no-optimize"},
                                options, error));
    EXPECT_TRUE(options.greyscale && !options.optimize);
    EXPECT_EQ(options.quality, 30);
    EXPECT_EQ(options.smoothing, 20);
    EXPECT_EQ(RunCliJob(options, dir / "s.bmp", dir / "t.jpg"), ConvertOk);
    options.quality = 0;
    EXPECT_EQ(RunCliJob(options, dir / "s.bmp", dir / "u.jpg"), ConvertBadArguments);
    RasterImage back;
    ASSERT_EQ(DecodeImageFile(dir / "t.jpg", back), ConvertOk);
    EXPECT_EQ(back.bitsPerPixel(), 8);
}

}  // namespace
}  // namespace varnel
