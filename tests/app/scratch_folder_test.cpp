#include "app/scratch_folder.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "../support/temp_dir.h"

namespace {

TEST(ScratchFolder, CreatedBesideTheProgram) {
    TestFolder program, cache;
    const QString scratch = PrepareScratchFolder(program.path(), cache.path());
    EXPECT_EQ(scratch, program.file("temp"));
    EXPECT_TRUE(QFileInfo(scratch).isDir());
    // A second start finds it in place.
    EXPECT_EQ(PrepareScratchFolder(program.path(), cache.path()), scratch);
}

TEST(ScratchFolder, FileNamedTempFallsBackToCache) {
    TestFolder program, cache;
    program.write("temp", "not a folder");
    const QString scratch = PrepareScratchFolder(program.path(), cache.path());
    EXPECT_EQ(scratch, cache.file("temp"));
    EXPECT_TRUE(QFileInfo(scratch).isDir());
    EXPECT_TRUE(QFileInfo(program.file("temp")).isFile()) << "the file in the way is kept";
}

TEST(ScratchFolder, UncreatableProgramFolderFallsBackToCache) {
    TestFolder cache;
    // A program folder that cannot hold a folder: its parent is a regular file.
    TestFolder outer;
    outer.write("plain-file");
    const QString program = outer.file("plain-file") + "/bin";
    const QString scratch = PrepareScratchFolder(program, cache.path());
    EXPECT_EQ(scratch, cache.file("temp"));
    EXPECT_TRUE(QFileInfo(scratch).isDir());
}

TEST(ScratchFolder, NeitherPossibleGivesProgramPathSilently) {
    TestFolder outer;
    outer.write("plain-file");
    const QString blocked = outer.file("plain-file");
    EXPECT_EQ(PrepareScratchFolder(blocked, blocked), blocked + "/temp");
}

}  // namespace
