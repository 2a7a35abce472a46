// Inputs that once crashed or hung a reader (found by fuzzing). Each must now give a clean result
// through every operation, and leave no backing file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "converter/converter.h"
#include "converter/decode.h"
#include "fixtures.h"

namespace varnel {
namespace {

TEST(CrashersTest, EveryFileGivesACleanResult) {
    const std::filesystem::path folder = std::string(VARNEL_TEST_DATA) + "/converter/crashers";
    test::TempDir dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() == ".md") continue;
        ++files;
        RasterImage image;
        const ConvertResult decoded = DecodeImageFile(path, image);
        EXPECT_TRUE(decoded == ConvertOk || decoded == ConvertUnreadable) << path;
        const ConvertResult expected = decoded == ConvertOk ? ConvertOk : ConvertUnreadable;
        EXPECT_EQ(ConvertToBmp(path, dir / "out.bmp"), expected) << path;
        EXPECT_EQ(ConvertToPng(path, dir / "out.png", 24), expected) << path;
        EXPECT_EQ(dir.BackingFiles(), 0) << path;
    }
    std::printf("%d crasher files\n", files);
}

}  // namespace
}  // namespace varnel
