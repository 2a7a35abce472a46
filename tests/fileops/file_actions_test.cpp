// Save-as copy, move and delete as the main window's buttons start them: the
// messages, browser titles and confirmations, the same-folder check, the rules
// for emptying the chosen list, and failures reported below the completion.
#include "fileops/file_actions.h"

#include <gtest/gtest.h>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "disk.h"
#include "support/faulty_file_ops.h"
#include "support/scripted_dialogs.h"
#include "support/test_host.h"

namespace {

using platform::FileError;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;
using Step = platform::FaultyFileOps::Step;

// Replaces the dialogs and the file operations with scripted doubles and works on real temporary
// folders. A test queues the answers, runs an action on the host, then checks the messages shown,
// the files on disk and the host's lists.
class FileActionsTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    // Declared after the double it installs, as is installedOps below. Members are destroyed in
    // reverse order, so the installer goes before the object it refers to.
    platform::ScopedDialogs installedDialogs{dialogs};
    platform::FaultyFileOps ops;
    platform::ScopedFileOps installedOps{ops};
    TestFolder source;
    TestFolder target;
    TestHost host;

    void SetUp() override {
        host.folder = source.path();
        // Each file contains its own name, so a copied file can be told from an older one at the
        // target.
        for (const char* name : {"a.jpg", "b.jpg", "c.png"}) source.write(name, name);
        // Deliberately not in alphabetical order, so a test can see that the list keeps its order.
        host.chosen = {"c.png", "a.jpg"};
    }
    // Texts of all message boxes in the order shown, confirmations included.
    QStringList Messages() const {
        QStringList texts;
        for (const auto& m : dialogs.shownMessages) texts << m.text;
        return texts;
    }
};

TEST_F(FileActionsTest, CopyChosenFiles) {
    // An older file of the same name is already there, and the copy must replace it without a
    // question.
    target.write("a.jpg", "old");
    dialogs.folderAnswers = {target.path()};
    fileops::CopyTargets(host);
    EXPECT_EQ(dialogs.browserTitles, QStringList{"选择要另存 已选文件 的文件夹"});
    EXPECT_EQ(Messages(), QStringList{"另存 已选文件 完成！"});
    EXPECT_EQ(NamesIn(target.path()), QStringList({"a.jpg", "c.png"}));
    EXPECT_EQ(BytesOf(target.file("a.jpg")), "a.jpg") << "replaced without asking";
    EXPECT_EQ(NamesIn(source.path()), QStringList({"a.jpg", "b.jpg", "c.png"}));
    EXPECT_EQ(host.chosen, QStringList({"c.png", "a.jpg"})) << "a copy keeps the choice";
}

// The targets are the listed files that are not chosen, here b.jpg alone.
TEST_F(FileActionsTest, CopyUnchosenFiles) {
    host.unchosen = true;
    dialogs.folderAnswers = {target.path()};
    fileops::CopyTargets(host);
    EXPECT_EQ(dialogs.browserTitles, QStringList{"选择要另存 未选文件 的文件夹"});
    EXPECT_EQ(Messages(), QStringList{"另存 未选文件 完成！"});
    EXPECT_EQ(NamesIn(target.path()), QStringList{"b.jpg"});
    EXPECT_EQ(host.chosen.size(), 2);
}

// A move of the chosen files empties the chosen list; a move of the unchosen ones
// leaves the choice on the files that stayed.
TEST_F(FileActionsTest, MoveEmptiesTheChosenListOnlyWhenTheChosenFilesMoved) {
    for (const bool unchosen : {false, true}) {
        SCOPED_TRACE(unchosen ? "unchosen" : "chosen");
        TestFolder destination;
        // The first pass moves a.jpg and c.png away, so the source is filled again before the
        // second. The chosen list, the log and the messages are reset for the same reason.
        for (const char* name : {"a.jpg", "b.jpg", "c.png"}) source.write(name, name);
        destination.write("c.png", "old");
        host.unchosen = unchosen;
        host.chosen = {"c.png", "a.jpg"};
        host.log.clear();
        dialogs.shownMessages.clear();
        dialogs.folderAnswers = {destination.path()};
        fileops::MoveTargets(host);
        const QString label = unchosen ? "未选文件" : "已选文件";
        // The titles are not cleared between the passes, so the last one belongs to this move.
        EXPECT_EQ(dialogs.browserTitles.last(), "选择要移动 " + label + " 的文件夹");
        EXPECT_EQ(Messages(), QStringList{"移动 " + label + " 完成！"});
        if (unchosen) {
            EXPECT_EQ(host.chosen, QStringList({"c.png", "a.jpg"}));
            EXPECT_FALSE(host.log.contains("clear"));
        } else {
            EXPECT_TRUE(host.chosen.isEmpty());
            // The list must be emptied through the host, exactly once and with nothing else
            // logged.
            EXPECT_EQ(host.log, QStringList{"clear"});
        }
        const QStringList moved = unchosen ? QStringList{"b.jpg"} : QStringList{"a.jpg", "c.png"};
        const QStringList kept = unchosen ? QStringList{"a.jpg", "c.png"} : QStringList{"b.jpg"};
        EXPECT_EQ(NamesIn(source.path()), kept);
        for (const QString& name : moved) EXPECT_EQ(BytesOf(destination.file(name)), name.toUtf8());
    }
}

TEST_F(FileActionsTest, DeleteChosenFilesAfterConfirmation) {
    dialogs.messageAnswers = {MessageAnswer::Ok};
    fileops::DeleteTargets(host);
    ASSERT_EQ(dialogs.shownMessages.size(), 2u);
    const auto& ask = dialogs.shownMessages[0];
    EXPECT_EQ(ask.text, "确定删除所有 已选文件 吗？");
    EXPECT_EQ(ask.caption, "删除");
    EXPECT_EQ(ask.buttons, MessageButtons::OkCancel);
    EXPECT_EQ(ask.icon, MessageIcon::None);
    EXPECT_EQ(dialogs.shownMessages[1].text, "删除已完成！");
    EXPECT_EQ(dialogs.shownMessages[1].caption, "信息：");
    EXPECT_EQ(NamesIn(source.path()), QStringList{"b.jpg"});
    EXPECT_TRUE(host.chosen.isEmpty());
}

TEST_F(FileActionsTest, DeleteUnchosenFilesKeepsTheChosenList) {
    host.unchosen = true;
    dialogs.messageAnswers = {MessageAnswer::Ok};
    fileops::DeleteTargets(host);
    EXPECT_EQ(Messages(), QStringList({"确定删除所有 未选文件 吗？", "删除已完成！"}));
    EXPECT_EQ(NamesIn(source.path()), QStringList({"a.jpg", "c.png"}));
    EXPECT_EQ(host.chosen, QStringList({"c.png", "a.jpg"}));
    EXPECT_FALSE(host.log.contains("clear"));
}

// With nothing to work on, an action shows its own message and stops before the folder browser,
// the confirmation and any file operation.
TEST_F(FileActionsTest, NoTargetsSayWhatIsMissing) {
    struct Case {
        void (*action)(BatchHost&);
        const char* message;
    };
    const Case cases[] = {{fileops::CopyTargets, "没有要另存的文件！"},
                          {fileops::MoveTargets, "没有要移动的文件！"},
                          {fileops::DeleteTargets, "没有要删除的文件！"}};
    for (const bool unchosen : {false, true}) {
        host.unchosen = unchosen;
        // Chosen mode: an empty list. Unchosen mode: every listed file chosen.
        host.chosen = unchosen ? QStringList{"a.jpg", "b.jpg", "c.png"} : QStringList{};
        for (const Case& c : cases) {
            dialogs.shownMessages.clear();
            c.action(host);
            EXPECT_EQ(Messages(), QStringList{c.message});
        }
    }
    EXPECT_TRUE(dialogs.browserTitles.isEmpty());
    EXPECT_TRUE(ops.calls.empty());
    EXPECT_EQ(NamesIn(source.path()).size(), 3);
}

TEST_F(FileActionsTest, CancelledOrSameFolderChangesNothing) {
    // An empty answer is a cancelled browser; the other two are the source folder itself, without
    // and with a trailing slash.
    for (const QString& answer : {QString(), source.path(), source.path() + "/"}) {
        for (auto action : {fileops::CopyTargets, fileops::MoveTargets}) {
            dialogs.folderAnswers = {answer};
            action(host);
        }
    }
    // One answer for each of the two deletions below: the first is cancelled, the second has its
    // box closed, and both must count as no.
    dialogs.messageAnswers = {MessageAnswer::Cancel, MessageAnswer::Closed};
    fileops::DeleteTargets(host);
    host.unchosen = true;
    fileops::DeleteTargets(host);
    // The copies and moves stop silently, so the two questions are the only messages.
    EXPECT_EQ(Messages(),
              QStringList({"确定删除所有 已选文件 吗？", "确定删除所有 未选文件 吗？"}));
    EXPECT_TRUE(ops.calls.empty());
    EXPECT_EQ(host.chosen.size(), 2) << "an early stop keeps the choice";
    EXPECT_FALSE(host.log.contains("clear"));
    EXPECT_EQ(NamesIn(source.path()).size(), 3);
}

TEST_F(FileActionsTest, RootDestinationGetsOneSlash) {
    dialogs.folderAnswers = {"/"};
    // Nothing is written into the real root: every writing step is refused.
    ops.fault = [](Step step, const QString&, const QString&) {
        // Identify is let through so that the action gets as far as the copy step, where it is
        // refused.
        return step == Step::Identify ? FileError::None : FileError::PermissionDenied;
    };
    fileops::CopyTargets(host);
    const auto identified = ops.callsOf(Step::Identify);
    // Joining the root and the name must give /c.png, not //c.png.
    EXPECT_TRUE(std::any_of(identified.begin(), identified.end(),
                            [](const auto& call) { return call.path == "/c.png"; }));
    const auto copies = ops.callsOf(Step::CopyToNew);
    // Both chosen files are tried although the first is refused.
    ASSERT_EQ(copies.size(), 2u);
    // The copy is aimed at a name starting with .varnel- in the destination folder, not at the
    // final name.
    EXPECT_TRUE(copies[0].other.startsWith("/.varnel-")) << copies[0].other.toStdString();
}

TEST_F(FileActionsTest, FailuresAreCountedBelowTheCompletion) {
    // Six names that do not exist and one that does, placed second so that it comes after a
    // failure and before others.
    host.chosen = {"gone1.jpg", "a.jpg",     "gone2.jpg", "gone3.jpg",
                   "gone4.jpg", "gone5.jpg", "gone6.jpg"};
    dialogs.folderAnswers = {target.path()};
    fileops::CopyTargets(host);
    ASSERT_EQ(Messages().size(), 1);
    // The count covers all six failures, but the list names the first five and ends with an
    // ellipsis.
    EXPECT_EQ(Messages()[0],
              "另存 已选文件 完成！\n\n有 6 个文件未能完成：\n"
              "gone1.jpg（文件不存在）\ngone2.jpg（文件不存在）\ngone3.jpg（文件不存在）\n"
              "gone4.jpg（文件不存在）\ngone5.jpg（文件不存在）\n……");
    EXPECT_EQ(NamesIn(target.path()), QStringList{"a.jpg"});
}

TEST_F(FileActionsTest, EachOperationNamesItsFailures) {
    // Fails a.jpg with an error that depends on the step, so the reason in each message shows
    // which step was refused: the copy meets a full disk, the move a refused rename, the deletion
    // a refused removal. The other chosen file goes through.
    ops.fault = [](Step step, const QString& path, const QString&) {
        if (!path.endsWith("/a.jpg")) return FileError::None;
        switch (step) {
            case Step::CopyToNew:
                return FileError::DiskFull;
            case Step::RenameReplacing:
                return FileError::PermissionDenied;
            case Step::Remove:
                return FileError::PermissionDenied;
            default:
                return FileError::None;
        }
    };
    // One answer for the copy and one for the move.
    dialogs.folderAnswers = {target.path(), target.path()};
    fileops::CopyTargets(host);
    fileops::MoveTargets(host);
    // Set again to a.jpg alone, since c.png has left the source with the move.
    host.chosen = {"a.jpg"};
    dialogs.messageAnswers = {MessageAnswer::Ok};
    fileops::DeleteTargets(host);
    const QString failedA = "\n\n有 1 个文件未能完成：\na.jpg（%1）";
    EXPECT_EQ(Messages(), QStringList({"另存 已选文件 完成！" + failedA.arg("磁盘已满"),
                                       "移动 已选文件 完成！" + failedA.arg("没有权限"),
                                       "确定删除所有 已选文件 吗？",
                                       "删除已完成！" + failedA.arg("没有权限")}));
    // All three operations failed on this file, so it must still be in the source with its content
    // intact.
    EXPECT_EQ(BytesOf(source.file("a.jpg")), "a.jpg");
}

}  // namespace
