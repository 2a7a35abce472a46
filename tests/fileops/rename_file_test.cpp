// Renaming one file on disk: never over another file, not at all under a name
// that is no name, and the free-name search going on when a name is taken at
// the last moment.
#include "fileops/rename_file.h"

#include <gtest/gtest.h>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "disk.h"
#include "support/faulty_file_ops.h"
#include "support/scripted_services.h"

namespace {

using fileops::Placement;
using fileops::RenameRule;
using platform::FileError;
using Step = platform::FaultyFileOps::Step;

// Each test starts with an empty folder of its own. The scripted clock, random source and file
// operations go straight into the call as arguments, so nothing global is replaced here.
class RenameFileTest : public ::testing::Test {
  protected:
    TestFolder folder;
    platform::ScriptedClock clock;
    platform::ScriptedRandom random;
    platform::FaultyFileOps ops;

    // The position is what the counter part prints: with the default 1, a ticked counter
    // contributes "1".
    fileops::RenameOutcome Rename(const QString& oldName, const RenameRule& rule,
                                  int position = 1) {
        return fileops::RenameOneFile(folder.path(), position, oldName, rule, clock, random, ops);
    }
    // The tick is set along with the text because typed characters whose box is unticked add
    // nothing to the name.
    static RenameRule Chars(const QString& text, Placement placement = Placement::AppendEnd) {
        RenameRule rule;
        rule.charsTicked = true;
        rule.chars = text;
        rule.placement = placement;
        return rule;
    }
};

TEST_F(RenameFileTest, RenamesOnDisk) {
    folder.write("photo.jpg", "p");
    const auto outcome = Rename("photo.jpg", Chars("x", Placement::Prepend));
    EXPECT_EQ(outcome.error, FileError::None);
    EXPECT_EQ(outcome.newName, "xphoto.jpg");
    EXPECT_EQ(NamesIn(folder.path()), QStringList{"xphoto.jpg"});
    EXPECT_EQ(BytesOf(folder.file("xphoto.jpg")), "p");
}

// With the box unticked the rule yields a.jpg again. That name is taken by the very file being
// renamed, so the drawn 482 is appended and the result is a482.jpg.
TEST_F(RenameFileTest, UnchangedNameFindsTheFileItself) {
    folder.write("a.jpg");
    random.answers = {482};
    RenameRule rule;
    rule.chars = "typed, then unticked";
    EXPECT_EQ(Rename("a.jpg", rule).newName, "a482.jpg");
    EXPECT_EQ(NamesIn(folder.path()), QStringList{"a482.jpg"});
}

// Position 1 with Replace asks for 1.jpg, which exists, so 482 makes it 1482.jpg. The contents
// show which file ended up under which name.
TEST_F(RenameFileTest, TakenNameGetsDigitsAndTheOtherFileStays) {
    folder.write("a.jpg", "a");
    folder.write("1.jpg", "one");
    random.answers = {482};
    RenameRule rule;
    rule.counter = true;
    rule.placement = Placement::Replace;
    EXPECT_EQ(Rename("a.jpg", rule).newName, "1482.jpg");
    EXPECT_EQ(BytesOf(folder.file("1.jpg")), "one");
    EXPECT_EQ(BytesOf(folder.file("1482.jpg")), "a");
}

// Another program takes the name between the free-name test and the rename: a
// plain rename would replace that file.
TEST_F(RenameFileTest, NameTakenAtTheLastMomentIsNotOverwritten) {
    folder.write("a.jpg", "mine");
    // The hook runs after ax.jpg was found free and before the rename itself. It acts on that
    // target alone, so the second attempt, to ax777.jpg, goes through.
    ops.before = [&](Step step, const QString&, const QString& to) {
        if (step == Step::RenameNoReplace && to.endsWith("/ax.jpg"))
            folder.write("ax.jpg", "theirs");
    };
    random.answers = {777};
    const auto outcome = Rename("a.jpg", Chars("x"));
    EXPECT_EQ(outcome.error, FileError::None);
    EXPECT_EQ(outcome.newName, "ax777.jpg");
    EXPECT_EQ(BytesOf(folder.file("ax.jpg")), "theirs");
    EXPECT_EQ(BytesOf(folder.file("ax777.jpg")), "mine");
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"ax.jpg", "ax777.jpg"}));
}

TEST_F(RenameFileTest, NameThatStaysTakenFailsInTheEnd) {
    folder.write("a.jpg", "mine");
    // Every rename is refused as taken although the folder holds nothing but a.jpg. The retries
    // must therefore end by themselves, with the error kept, no new name reported and the old file
    // in place.
    ops.fault = [](Step step, const QString&, const QString&) {
        return step == Step::RenameNoReplace ? FileError::NameTaken : FileError::None;
    };
    const auto outcome = Rename("a.jpg", Chars("x"));
    EXPECT_EQ(outcome.error, FileError::NameTaken);
    EXPECT_TRUE(outcome.newName.isEmpty());
    EXPECT_EQ(NamesIn(folder.path()), QStringList{"a.jpg"});
}

TEST_F(RenameFileTest, TypedCharactersCannotMoveTheFileElsewhere) {
    folder.mkdir("sub");
    folder.write("a.jpg", "a");
    struct Case {
        RenameRule rule;
        const char* what;
    };
    // Clearing the extension makes the whole name "." here. With .jpg kept it would be "..jpg",
    // which is an ordinary file name and would not be refused.
    RenameRule dot = Chars(".", Placement::Replace);
    dot.extensionMode = fileops::ExtensionMode::Clear;
    RenameRule dotDot = Chars("..", Placement::Replace);
    dotDot.extensionMode = fileops::ExtensionMode::Clear;
    RenameRule slashExtension;
    slashExtension.extensionText = "/../../b";
    slashExtension.extensionMode = fileops::ExtensionMode::Change;
    const Case cases[] = {
        {Chars("sub/", Placement::Prepend), "a folder in front"},
        {Chars("../", Placement::Prepend), "the parent folder"},
        {slashExtension, "a slash in the extension"},
        {Chars(QString("x") + QChar(u'\0') + "y"), "a NUL"},
        {dot, "the name ."},
        {dotDot, "the name .."},
    };
    // All cases share one a.jpg: each must be refused and leave it there for the next.
    for (const Case& c : cases) {
        EXPECT_EQ(Rename("a.jpg", c.rule).error, FileError::BadName) << c.what;
        EXPECT_EQ(NamesIn(folder.path()), QStringList{"a.jpg"}) << c.what;
        EXPECT_TRUE(NamesIn(folder.file("sub")).isEmpty()) << c.what;
    }
    // The refusal has to come from the check of the name, before any rename is tried on disk.
    EXPECT_TRUE(ops.callsOf(Step::RenameNoReplace).empty());
}

TEST_F(RenameFileTest, EmptyOldNameNeverRenamesTheFolder) {
    // An empty name joined to the folder path would point at the folder itself, so it must be
    // refused before any file operation at all.
    EXPECT_EQ(Rename("", Chars("x")).error, FileError::BadName);
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(RenameFileTest, MissingFileFails) {
    // The target gonex.jpg is free, so the error concerns the source file.
    const auto outcome = Rename("gone.jpg", Chars("x"));
    EXPECT_EQ(outcome.error, FileError::Missing);
    EXPECT_TRUE(NamesIn(folder.path()).isEmpty());
}

// This expects a case-sensitive file system: photo.JPG counts as free beside photo.jpg, so no
// digits are added.
TEST_F(RenameFileTest, OtherCaseIsANewNameHere) {
    folder.write("photo.jpg");
    RenameRule rule;
    rule.extensionText = "JPG";
    rule.extensionMode = fileops::ExtensionMode::Change;
    EXPECT_EQ(Rename("photo.jpg", rule).newName, "photo.JPG");
    EXPECT_EQ(NamesIn(folder.path()), QStringList{"photo.JPG"});
}

}  // namespace
