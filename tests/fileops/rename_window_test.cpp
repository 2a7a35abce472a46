// The rename window driven through its controls: the form, the rule check, the
// confirmations, the progress bar over the label, and the lists updated in
// place only for files renamed on disk.
#include "fileops/rename_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "disk.h"
#include "support/faulty_file_ops.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/test_host.h"
#include "ui_rename_window.h"

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;

// The window is given the host alone, so the scripted dialogs, clock, random source and file
// operations are installed for the whole test instead of being passed in.
class RenameWindowTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    // Each installer is declared after the object it installs. Members are destroyed in reverse
    // order, so the installation ends while its object still exists; swapping two such lines would
    // break that.
    platform::ScopedDialogs installedDialogs{dialogs};
    platform::ScriptedClock clock;
    platform::ScopedClock installedClock{clock};
    platform::ScriptedRandom random;
    platform::ScopedRandom installedRandom{random};
    platform::FaultyFileOps ops;
    platform::ScopedFileOps installedOps{ops};
    TestFolder folder;
    TestHost host;

    void SetUp() override {
        host.folder = folder.path();
        // Each file contains its own old name, so a test can still tell which one it was after the
        // rename.
        for (const char* name : {"a.jpg", "b.jpg", "c.png"}) folder.write(name, name);
        host.folderFiles = {"a.jpg", "b.jpg", "c.png"};
        host.gridItems = host.folderFiles;
        // The order differs from the folder's on purpose of numbering: c.png comes first and gets
        // 1, a.jpg gets 2. b.jpg is the one file left unchosen.
        host.chosen = {"c.png", "a.jpg"};
    }
    QStringList Messages() const {
        QStringList texts;
        for (const auto& m : dialogs.shownMessages) texts << m.text;
        return texts;
    }
    // Counter alone, in place of the base name.
    static void Numbering(Ui::RenameWindow& ui) {
        // Replace drops the base name but keeps the extension, so c.png in first place becomes
        // 1.png.
        ui.counterCheck->setChecked(true);
        ui.replaceRadio->setChecked(true);
    }
};

TEST_F(RenameWindowTest, FormAsItOpens) {
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    EXPECT_EQ(window.windowTitle(), "更改文件名称");
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
    EXPECT_FALSE(window.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(ui.charsEdit->parentWidget(), ui.nameGroup);
    EXPECT_EQ(ui.charsEdit->geometry(), QRect(84, 21, 104, 20));
    EXPECT_EQ(ui.appendEndRadio->parentWidget(), ui.placementGroup);
    EXPECT_EQ(ui.placementGroup->geometry(), QRect(84, 48, 104, 104));
    EXPECT_EQ(ui.extClearRadio->geometry(), QRect(16, 74, 80, 16));
    EXPECT_EQ(ui.extensionGroup->geometry(), QRect(216, 8, 128, 168));
    for (QCheckBox* box :
         {ui.charsCheck, ui.dateCheck, ui.timeCheck, ui.counterCheck, ui.randomCheck}) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    EXPECT_TRUE(ui.appendEndRadio->isChecked());
    EXPECT_TRUE(ui.extAppendRadio->isChecked());
    // Checking one placement button must release the other, while the extension buttons, in a
    // group of their own, keep their state.
    ui.replaceRadio->setChecked(true);
    EXPECT_FALSE(ui.appendEndRadio->isChecked()) << "the placement buttons are one group";
    EXPECT_TRUE(ui.extAppendRadio->isChecked()) << "the extension buttons are another";

    EXPECT_TRUE(ui.extensionCombo->isEditable());
    // No entry is preselected. Otherwise an untouched form would already carry an extension to
    // append, and the check for an empty rule would let it pass.
    EXPECT_EQ(ui.extensionCombo->currentIndex(), -1);
    EXPECT_TRUE(ui.extensionCombo->currentText().isEmpty());
    QStringList entries;
    for (int i = 0; i < ui.extensionCombo->count(); ++i) entries << ui.extensionCombo->itemText(i);
    EXPECT_EQ(entries, QStringList({"jpg", "jpeg", "gif", "bmp", "png", "tif"}));

    EXPECT_EQ(ui.renameStatusLabel->text(), "更改 已选文件 名称");
    EXPECT_EQ(ui.renameProgressBar->geometry(), QRect(8, 184, 336, 24)) << "laid over the label";
    // The window is not shown in this test, so isVisible() would be false for every control.
    // isHidden() tells whether this one was hidden explicitly.
    EXPECT_TRUE(ui.renameProgressBar->isHidden());
    EXPECT_EQ(ui.renameApplyButton->text(), "更改");
    EXPECT_EQ(ui.renameCloseButton->text(), "关闭");

    // The label is compared in a second window, created after the mode was switched.
    host.unchosen = true;
    fileops::RenameWindow unchosenWindow(host);
    EXPECT_EQ(unchosenWindow.form().renameStatusLabel->text(), "更改 未选文件 名称");
}

TEST_F(RenameWindowTest, TypingTicksTheCharactersBox) {
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    QTest::keyClicks(ui.charsEdit, "x");
    EXPECT_TRUE(ui.charsCheck->isChecked());
}

// The extension box takes what is typed, letter for letter; its entries are
// only offered, never completed into the text nor added to by Enter.
TEST_F(RenameWindowTest, ExtensionBoxKeepsTheTypedText) {
    // The texts are picked to tempt a completer: "b", "j" and "jpe" begin an entry, "Png", "JPG"
    // and "Tif" differ from one in case alone, and "tiff" runs past one.
    for (const QString typed : {"b", "j", "Png", "JPG", "jpe", "tiff", "Tif"}) {
        SCOPED_TRACE(typed.toStdString());
        fileops::RenameWindow window(host);
        Ui::RenameWindow& ui = window.form();
        window.show();
        QApplication::setActiveWindow(&window);  // completion works in the focused box only
        ui.extensionCombo->setFocus();
        QTest::keyClicks(ui.extensionCombo, typed);
        EXPECT_EQ(ui.extensionCombo->currentText(), typed);
        // By default an editable QComboBox adds the typed text to its entries on Enter, so both
        // the text and the number of entries are checked after the key.
        QTest::keyClick(ui.extensionCombo, Qt::Key_Return);
        EXPECT_EQ(ui.extensionCombo->currentText(), typed) << "after Enter";
        EXPECT_EQ(ui.extensionCombo->count(), 6) << "nothing added to the entries";
    }
}

// Append is the mode the form opens with, so "b" turns a.jpg into a.jpgb. Had it been completed to
// bmp, the file would be a.jpgbmp. The unchosen b.jpg stays as it is.
TEST_F(RenameWindowTest, TypedExtensionIsAppendedAsTyped) {
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    window.show();
    QApplication::setActiveWindow(&window);
    ui.extensionCombo->setFocus();
    QTest::keyClicks(ui.extensionCombo, "b");
    dialogs.messageAnswers = {MessageAnswer::Ok};
    ui.renameApplyButton->click();
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"a.jpgb", "b.jpg", "c.pngb"}));
}

TEST_F(RenameWindowTest, EmptyRuleIsRefusedBeforeAnythingElse) {
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    // The window has to be shown, or isVisible() below would be false whatever the bar does.
    window.show();
    ui.charsCheck->setChecked(true);  // ticked, but nothing typed
    // A change of the text normally works on the characters box. With the signals blocked, the
    // tick set above stands beside a blank text.
    ui.charsEdit->blockSignals(true);
    ui.charsEdit->setText(" ");
    ui.charsEdit->blockSignals(false);
    bool barShown = false;
    // The bar is looked at while the message is up, because after the click it would be hidden
    // either way.
    dialogs.onMessage = [&](const auto&) { barShown = ui.renameProgressBar->isVisible(); };
    ui.renameApplyButton->click();
    EXPECT_EQ(Messages(), QStringList{"条件为空，无法更改！"});
    EXPECT_EQ(dialogs.shownMessages[0].buttons, MessageButtons::Ok);
    EXPECT_FALSE(barShown);
    // The rule is checked first, so the host has not even been asked for its files.
    EXPECT_EQ(host.collectCalls, 0);
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"a.jpg", "b.jpg", "c.png"}));
}

TEST_F(RenameWindowTest, NoFilesAndCancelChangeNothing) {
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    window.show();
    Numbering(ui);
    QStringList barDuringMessages;
    // Records what lies on top at each message. Both messages come while the bar covers the label,
    // and both early exits must put the label back.
    dialogs.onMessage = [&](const auto&) {
        barDuringMessages << (ui.renameProgressBar->isVisible() && ui.renameStatusLabel->isHidden()
                                  ? "bar"
                                  : "label");
    };
    // An empty choice ends the run with a message and no question. The second click has one file
    // to rename and is cancelled at the question.
    host.chosen.clear();
    ui.renameApplyButton->click();
    host.chosen = {"a.jpg"};
    dialogs.messageAnswers = {MessageAnswer::Cancel};
    ui.renameApplyButton->click();
    EXPECT_EQ(Messages(), QStringList({"没有要更名的文件！", "确定更改 已选文件 名称吗？"}));
    EXPECT_EQ(dialogs.shownMessages[1].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(barDuringMessages, QStringList({"bar", "bar"}));
    EXPECT_TRUE(ui.renameProgressBar->isHidden());
    EXPECT_TRUE(ui.renameStatusLabel->isVisible());
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"a.jpg", "b.jpg", "c.png"}));
    // The disk is unchanged, and the host must not have been told of a rename either.
    EXPECT_FALSE(host.log.join(",").contains("renamed"));
}

TEST_F(RenameWindowTest, ChosenFilesAreRenamedAndTheListsFollow) {
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    window.show();
    Numbering(ui);
    int barMaximum = 0;
    // Runs at both messages, so the value kept is the one at the finishing message: the bar's
    // maximum is still the number of files, 2.
    dialogs.onMessage = [&](const auto&) { barMaximum = ui.renameProgressBar->maximum(); };
    dialogs.messageAnswers = {MessageAnswer::Ok};
    ui.renameApplyButton->click();
    EXPECT_EQ(Messages(), QStringList({"确定更改 已选文件 名称吗？", "更名已完成！"}));
    EXPECT_EQ(barMaximum, 2);
    // Numbers follow the chosen list, not the folder: c.png becomes 1.png and a.jpg becomes 2.jpg.
    // The contents checked next confirm the pairing.
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"1.png", "2.jpg", "b.jpg"}));
    EXPECT_EQ(BytesOf(folder.file("1.png")), "c.png");
    EXPECT_EQ(host.chosen, QStringList({"1.png", "2.jpg"}));
    // The names change in place: 2.jpg keeps the first slot of a.jpg and 1.png the last slot of
    // c.png, without a new sort.
    EXPECT_EQ(host.folderFiles, QStringList({"2.jpg", "b.jpg", "1.png"}));
    EXPECT_EQ(host.gridItems, host.folderFiles);
    // Each row is read just before its turn.
    EXPECT_EQ(host.log,
              QStringList({"read 0", "renamed 0 c.png 1.png", "read 1", "renamed 1 a.jpg 2.jpg"}));
    EXPECT_TRUE(ui.renameProgressBar->isHidden());
}

TEST_F(RenameWindowTest, UnchosenFilesLeaveTheChosenListAlone) {
    // The mode is set before the window is made, as in a real opening of it for the unchosen
    // files.
    host.unchosen = true;
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    // Setting the text ticks the characters box through the change signal, so no explicit tick is
    // needed.
    ui.charsEdit->setText("x");
    ui.prependRadio->setChecked(true);
    dialogs.messageAnswers = {MessageAnswer::Ok};
    ui.renameApplyButton->click();
    EXPECT_EQ(Messages(), QStringList({"确定更改 未选文件 名称吗？", "更名已完成！"}));
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"a.jpg", "c.png", "xb.jpg"}));
    EXPECT_EQ(host.chosen, QStringList({"c.png", "a.jpg"}));
    // Row -1 stands for a file that has no row in the chosen list. There is no "read" entry, since
    // the names do not come from that list in this mode.
    EXPECT_EQ(host.log, QStringList{"renamed -1 b.jpg xb.jpg"});
    EXPECT_EQ(host.folderFiles, QStringList({"a.jpg", "xb.jpg", "c.png"}));
}

// The lists never name a file the disk does not have: a file that could not
// be renamed keeps its name everywhere, and the run says so.
TEST_F(RenameWindowTest, FailedRenamesLeaveTheListsAndAreReported) {
    // gone.jpg is not on disk and comes first, which shows that a failure does not stop the run:
    // a.jpg after it is still renamed.
    host.chosen = {"gone.jpg", "a.jpg"};
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    ui.charsEdit->setText("x");
    dialogs.messageAnswers = {MessageAnswer::Ok};
    ui.renameApplyButton->click();
    EXPECT_EQ(Messages().last(), "更名已完成！\n\n有 1 个文件未能完成：\ngone.jpg（文件不存在）");
    EXPECT_EQ(host.chosen, QStringList({"gone.jpg", "ax.jpg"}));
    // Row 0 was read but no rename is reported for it, and the next file keeps its own row number
    // 1.
    EXPECT_EQ(host.log, QStringList({"read 0", "read 1", "renamed 1 a.jpg ax.jpg"}));
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"ax.jpg", "b.jpg", "c.png"}));
}

TEST_F(RenameWindowTest, SlashInTheTypedCharactersIsAFailure) {
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    // In front of c.png this gives ../c.png, which is refused for its slash. Both failures are
    // listed in the order of the chosen list, each with its reason.
    ui.charsEdit->setText("../");
    ui.prependRadio->setChecked(true);
    dialogs.messageAnswers = {MessageAnswer::Ok};
    ui.renameApplyButton->click();
    EXPECT_EQ(Messages().last(),
              "更名已完成！\n\n有 2 个文件未能完成：\nc.png（名称无效）\na.jpg（名称无效）");
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"a.jpg", "b.jpg", "c.png"}));
    EXPECT_EQ(host.chosen, QStringList({"c.png", "a.jpg"}));
}

TEST_F(RenameWindowTest, SettingsStayForTheNextRun) {
    fileops::RenameWindow window(host);
    Ui::RenameWindow& ui = window.form();
    ui.randomCheck->setChecked(true);
    // Two runs over two files draw four numbers, in chosen order: c.png takes 111111 and a.jpg
    // 222222, then the second run adds 333333 and 444444 to the names already changed.
    random.answers = {111111, 222222, 333333, 444444};
    // The second run's question is the third message, after the first run's question and its
    // finishing message, so the answers reach that far.
    dialogs.messageAnswers = {MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
    ui.renameApplyButton->click();
    ui.renameApplyButton->click();
    EXPECT_TRUE(ui.randomCheck->isChecked());
    // The second run starts from the names the first one wrote back to the list; with the old
    // names it would find no such files.
    EXPECT_EQ(host.chosen, QStringList({"c111111333333.png", "a222222444444.jpg"}));
    EXPECT_EQ(NamesIn(folder.path()),
              QStringList({"a222222444444.jpg", "b.jpg", "c111111333333.png"}));
}

}  // namespace
