/*
 * Checks where the scratch folder named temp ends up. IsBuildFolder looks for a CMakeCache.txt
 * file near the program, and PrepareScratchFolder puts temp beside a program in a build folder,
 * otherwise in the given cache folder. The cache also serves when the place beside the program
 * cannot be used. Each test works in its own temporary folders.
 */
#include "app/scratch_folder.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"

namespace {

// A build folder with the program two levels down, as CMake lays it out.
struct BuildTree {
    TestFolder root;
    // Uses root in its initialiser, so root must stay declared before it.
    QString program = root.mkdir("src/app");
    BuildTree() { root.write("CMakeCache.txt", "# CMake cache\n"); }
};

// The search covers the program's own folder and two above it. From src/app the marker at the root
// is two steps up and found; from stage/usr/local/bin it is four steps up and missed. Sibling
// folders such as b do not count.
TEST(ScratchFolder, BuildFolderIsFoundWithinTwoLevels) {
    const struct {
        const char* marker;  // where CMakeCache.txt is, under the root; null: nowhere
        const char* program;
        bool build;
    } cases[] = {
        {"CMakeCache.txt", "", true},
        {"CMakeCache.txt", "bench", true},
        {"CMakeCache.txt", "src/app", true},
        {"CMakeCache.txt", "tests/app", true},
        {"CMakeCache.txt", "stage/usr/local/bin", false},
        {"b/CMakeCache.txt", "b/src/app", true},
        {"b/CMakeCache.txt", "bin", false},
        {nullptr, "usr/local/bin", false},
        {"bin/CMakeCache.txt/x", "bin", false},  // a folder of that name is no marker
    };
    for (const auto& c : cases) {
        TestFolder root;
        if (c.marker != nullptr) {
            const QString marker = QString::fromUtf8(c.marker);
            // The ending "/x" is only a signal to create a folder: cutting two characters turns
            // bin/CMakeCache.txt/x into the folder bin/CMakeCache.txt.
            if (marker.endsWith("/x")) {
                root.mkdir(marker.chopped(2));
            } else {
                root.mkdir(QFileInfo(marker).path());
                root.write(marker, "# CMake cache\n");
            }
        }
        const QString program = root.mkdir(c.program);
        EXPECT_EQ(IsBuildFolder(program), c.build) << c.program;
    }
    // Qt reads an empty path as the current directory, which may itself lie in a build folder when
    // the tests run.
    EXPECT_FALSE(IsBuildFolder(QString()));
}

TEST(ScratchFolder, CreatedBesideTheProgramInItsBuildFolder) {
    BuildTree build;
    TestFolder cache;
    const QString scratch = PrepareScratchFolder(build.program, cache.path());
    EXPECT_EQ(scratch, build.program + "/temp");
    EXPECT_TRUE(QFileInfo(scratch).isDir());
    EXPECT_FALSE(QFileInfo::exists(cache.file("temp")));
    // A second start finds it in place.
    EXPECT_EQ(PrepareScratchFolder(build.program, cache.path()), scratch);
}

TEST(ScratchFolder, InstalledProgramUsesTheCache) {
    TestFolder prefix, cache;
    const QString program = prefix.mkdir("bin");
    const QString scratch = PrepareScratchFolder(program, cache.file("varnel"));
    EXPECT_EQ(scratch, cache.file("varnel/temp"));
    EXPECT_TRUE(QFileInfo(scratch).isDir()) << "made with the folders above it";
    EXPECT_FALSE(QFileInfo::exists(program + "/temp")) << "nothing beside an installed program";
}

TEST(ScratchFolder, FileNamedTempFallsBackToCache) {
    BuildTree build;
    TestFolder cache;
    build.root.write("src/app/temp", "not a folder");
    const QString scratch = PrepareScratchFolder(build.program, cache.path());
    EXPECT_EQ(scratch, cache.file("temp"));
    EXPECT_TRUE(QFileInfo(scratch).isDir());
    EXPECT_TRUE(QFileInfo(build.program + "/temp").isFile()) << "the file in the way is kept";
}

TEST(ScratchFolder, UncreatableProgramFolderFallsBackToCache) {
    TestFolder cache;
    // A program folder that cannot hold a folder: its parent is a regular file.
    TestFolder outer;
    outer.write("plain-file");
    // Nothing can be created below a regular file, whoever runs the test, whereas a
    // write-protected folder would not stop an administrator.
    const QString program = outer.file("plain-file") + "/bin";
    const QString scratch = PrepareScratchFolder(program, cache.path());
    EXPECT_EQ(scratch, cache.file("temp"));
    EXPECT_TRUE(QFileInfo(scratch).isDir());
}

// A path comes back even when no folder could be made, so a caller can't take the result as proof
// that it exists. In the second half both places fail, and the path beside the program is returned
// rather than the cache one.
TEST(ScratchFolder, NeitherPossibleGivesTheChosenPathSilently) {
    TestFolder outer;
    outer.write("plain-file");
    const QString blocked = outer.file("plain-file");
    EXPECT_EQ(PrepareScratchFolder(blocked, blocked), blocked + "/temp");
    BuildTree build;
    build.root.write("src/app/temp", "not a folder");
    EXPECT_EQ(PrepareScratchFolder(build.program, blocked), build.program + "/temp");
}

}  // namespace
