// Hostile inputs, and inputs that once crashed or hung a reader (found by fuzzing). Each must give
// a clean result through every operation, and leave no backing file behind. The folder is never
// empty: scripts/make-crashers.py writes its seed inputs.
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
    EXPECT_GE(files, 5) << "no inputs in " << folder << ": the check would prove nothing";
}

}  // namespace
}  // namespace varnel
