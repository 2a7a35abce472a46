#include "files/target_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "converter/output_files.h"
#include "converter/shortage.h"
#include "fixtures.h"
#include "support/faulty_output_files.h"

namespace varnel {
namespace {

using test::Bytes;

Bytes Of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Gathered writes land where the writer put them, also when it moves about and asks for the
// size in between, as libtiff does.
TEST(TargetFileTest, GatheredWritesFollowSeeksAndSizeQueries) {
    test::TempDir dir;
    TargetFile file;
    ASSERT_TRUE(file.Create(dir / "t"));
    ASSERT_TRUE(file.Write("abcdef", 6));
    ASSERT_TRUE(file.Seek(2));
    ASSERT_TRUE(file.Write("XY", 2));
    EXPECT_EQ(file.Size(), 6u);
    ASSERT_TRUE(file.Seek(6));
    ASSERT_TRUE(file.Write("gh", 2));
    const Bytes large((std::size_t{1} << 20) + 5, 'z');
    ASSERT_TRUE(file.Write(large.data(), large.size()));
    ASSERT_TRUE(file.Seek(0));
    ASSERT_TRUE(file.Write("A", 1));
    ASSERT_TRUE(file.Commit());
    Bytes expected = Of("AbXYefgh");
    expected.insert(expected.end(), large.begin(), large.end());
    EXPECT_EQ(test::ReadBytes(dir / "t"), expected);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"t"}));
}

// A new file replaces nothing and is not synced; replacing an existing file (there at Create or
// appearing before Commit) syncs first.
TEST(TargetFileTest, SyncsOnlyWhenReplacingAFile) {
    test::TempDir dir;
    struct Case {
        const char* what;
        bool existsAtCreate;
        bool appearsBeforeCommit;
        bool synced;
    } cases[] = {
        {"new file", false, false, false},
        {"existing file", true, false, true},
        {"name taken before commit", false, true, true},
    };
    for (const Case& c : cases) {
        if (c.existsAtCreate) test::WriteBytes(dir / "t", Of("old"));
        TargetFile file;
        ASSERT_TRUE(file.Create(dir / "t")) << c.what;
        if (c.appearsBeforeCommit) test::WriteBytes(dir / "t", Of("other"));
        ASSERT_TRUE(file.Write("new", 3)) << c.what;
        ASSERT_TRUE(file.Commit()) << c.what;
        EXPECT_EQ(file.synced(), c.synced) << c.what;
        EXPECT_EQ(test::ReadBytes(dir / "t"), Of("new")) << c.what;
        std::filesystem::remove(dir / "t");
    }
}

// A replaced target passes its permissions to the new file, but never set-user-ID or
// set-group-ID: the new picture was written by whoever ran the conversion.
TEST(TargetFileTest, ReplacedTargetNeverKeepsSetIdBits) {
    test::TempDir dir;
    const struct {
        mode_t before;
        mode_t after;
    } cases[] = {
        {04755, 0755}, {02750, 0750}, {06775, 0775}, {01644, 01644}, {0640, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        test::WriteBytes(dir / "t", Of("old"));
        ASSERT_EQ(::chmod((dir / "t").c_str(), c.before), 0);
        TargetFile file;
        ASSERT_TRUE(file.Create(dir / "t"));
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Commit());
        struct stat st {};
        ASSERT_EQ(::stat((dir / "t").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
        EXPECT_EQ(test::ReadBytes(dir / "t"), Of("new"));
    }
}

// A write that finds no room on the output's disk tells the batch so (an output beside it may
// hold the room: the job is retried alone); other failing writes are no shortage.
TEST(TargetFileTest, AFullOutputDiskIsAShortageOfTheBatch) {
    test::TempDir dir;
    for (const int error : {ENOSPC, EDQUOT, EIO}) {
        FaultyOutputFiles faulty;
        faulty.fault = [error](const FaultyOutputFiles::Call& call) {
            return call.step == FaultyOutputFiles::Step::WriteAt ? error : 0;
        };
        const ScopedOutputFiles installed(faulty);
        ClearShortage();
        TargetFile file;
        ASSERT_TRUE(file.Create(dir / "t")) << error;
        const Bytes large(std::size_t{1} << 21, 'z');
        EXPECT_FALSE(file.Write(large.data(), large.size()) && file.Commit()) << error;
        EXPECT_EQ(LastShortage(), error == EIO ? Shortage::None : Shortage::OutputSpace) << error;
        file.Discard();
        EXPECT_TRUE(dir.Entries().empty()) << error;
    }
    ClearShortage();
}

}  // namespace
}  // namespace varnel
