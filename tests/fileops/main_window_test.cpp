// The file operations in the real main window: its buttons, the grid and the
// chosen list after a rename, a target on another page, and a rename while a
// page loads.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "app/wait_pumping.h"
#include "disk.h"
#include "fileops/rename_window.h"
#include "support/scripted_dialogs.h"
#include "ui_main_window.h"
#include "ui_rename_window.h"

namespace {

using platform::MessageAnswer;

class MainWindowOperationsTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installed{dialogs};
    TestFolder folder;
    TestFolder elsewhere;
    AppState state;
    MainWindow window{state};
    Ui::MainWindow& ui = window.form();

    void SetUp() override {
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void TearDown() override { WaitIdle(); }

    void MakeFiles(int n) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        for (int i = 0; i < n; ++i) {
            image.save(folder.file(QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                       "JPEG");
        }
    }
    // The buttons a finished load gives back; the last change the loader posts.
    bool ButtonsBack() const {
        return ui.pageUpButton->isEnabled() && ui.pageDownButton->isEnabled() &&
               ui.openFolderButton->isEnabled();
    }
    // Runs events until no page load runs and its last, posted, change is done.
    void WaitIdle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((state.busyCounter.load() != 0 || !ButtonsBack()) &&
               std::chrono::steady_clock::now() < deadline) {
            WaitPumping(200);
        }
        ASSERT_EQ(state.busyCounter.load(), 0) << "page load did not end";
        ASSERT_TRUE(ButtonsBack()) << "buttons not given back";
    }
    void StartOpening(int files) {
        MakeFiles(files);
        ui.folderEdit->setText(folder.path());
        window.OpenFolder();
    }
    QStringList GridTexts() const {
        QStringList texts;
        for (int i = 0; i < ui.thumbList->count(); ++i) texts << ui.thumbList->item(i)->text();
        return texts;
    }
    QStringList GridTicked() const {
        QStringList texts;
        for (int i = 0; i < ui.thumbList->count(); ++i) {
            if (ui.thumbList->item(i)->checkState() == Qt::Checked)
                texts << ui.thumbList->item(i)->text();
        }
        return texts;
    }
    void Tick(int row) { ui.thumbList->item(row)->setCheckState(Qt::Checked); }
    void Rename(const std::function<void(Ui::RenameWindow&)>& settings) {
        fileops::RenameWindow renameWindow(window, &window);
        settings(renameWindow.form());
        dialogs.messageAnswers.push_back(MessageAnswer::Ok);
        renameWindow.form().renameApplyButton->click();
    }
};

TEST_F(MainWindowOperationsTest, RenameUpdatesGridChosenListAndAnotherPage) {
    StartOpening(25);
    WaitIdle();
    window.TurnPage(PageDirection::Down);
    WaitIdle();
    Tick(2);  // f22, on the second page
    window.TurnPage(PageDirection::Up);
    WaitIdle();
    Tick(1);  // f01
    ASSERT_EQ(window.ChosenNames(), QStringList({"f22.jpg", "f01.jpg"}));

    Rename([](Ui::RenameWindow& form) { form.charsEdit->setText("_x"); });
    EXPECT_EQ(dialogs.shownMessages.back().text, "更名已完成！");
    EXPECT_EQ(window.ChosenNames(), QStringList({"f22_x.jpg", "f01_x.jpg"}));
    EXPECT_EQ(GridTexts().mid(0, 3), QStringList({"f00.jpg", "f01_x.jpg", "f02.jpg"}));
    EXPECT_EQ(GridTicked(), QStringList{"f01_x.jpg"}) << "the tick stays with the item";
    EXPECT_EQ(state.folderFiles[22], "f22_x.jpg");
    EXPECT_TRUE(QFile::exists(folder.file("f22_x.jpg")));
    EXPECT_FALSE(QFile::exists(folder.file("f22.jpg")));

    window.TurnPage(PageDirection::Down);
    WaitIdle();
    EXPECT_EQ(GridTexts()[2], "f22_x.jpg");
    EXPECT_EQ(GridTicked(), QStringList{"f22_x.jpg"});

    // Unchosen mode: every other file of the folder, the chosen list untouched.
    ui.unchosenCheck->setChecked(true);
    Rename([](Ui::RenameWindow& form) {
        form.extensionCombo->setEditText("jpeg");
        form.extChangeRadio->setChecked(true);
    });
    EXPECT_EQ(window.ChosenNames(), QStringList({"f22_x.jpg", "f01_x.jpg"}));
    EXPECT_EQ(GridTexts().mid(0, 3), QStringList({"f20.jpeg", "f21.jpeg", "f22_x.jpg"}));
    EXPECT_EQ(NamesIn(folder.path()).filter(".jpeg").size(), 23);
}

// A rename made while a page loads: the loader and its workers read folderFiles
// under its lock, and the page shown afterwards carries the new names.
TEST_F(MainWindowOperationsTest, RenameWhilePageLoads) {
    StartOpening(30);
    // Let the loader past its first change, so that it runs while the files are renamed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ui.pageLabel->text().contains("/") && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
    }
    ui.unchosenCheck->setChecked(true);
    Rename([](Ui::RenameWindow& form) { form.charsEdit->setText("r"); });
    WaitIdle();
    QStringList renamed;
    for (int i = 0; i < 30; ++i)
        renamed << QStringLiteral("f%1r.jpg").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(state.folderFiles, renamed);
    EXPECT_EQ(NamesIn(folder.path()), renamed);
    EXPECT_EQ(GridTexts(), renamed.mid(0, 20));
}

TEST_F(MainWindowOperationsTest, ButtonsCopyMoveAndDelete) {
    StartOpening(4);
    WaitIdle();
    Tick(0);
    Tick(1);
    dialogs.folderAnswers = {elsewhere.path(), elsewhere.path()};
    ui.saveAsButton->click();
    EXPECT_EQ(NamesIn(elsewhere.path()), QStringList({"f00.jpg", "f01.jpg"}));
    EXPECT_EQ(window.ChosenNames().size(), 2);

    ui.unchosenCheck->setChecked(true);
    ui.moveButton->click();
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"f00.jpg", "f01.jpg"}));
    EXPECT_EQ(NamesIn(elsewhere.path()).size(), 4);
    EXPECT_EQ(window.ChosenNames(), QStringList({"f00.jpg", "f01.jpg"}));
    EXPECT_EQ(GridTexts().size(), 4) << "the grid is not refreshed";

    ui.unchosenCheck->setChecked(false);
    dialogs.messageAnswers = {MessageAnswer::Ok};
    ui.deleteButton->click();
    EXPECT_TRUE(NamesIn(folder.path()).isEmpty());
    QStringList texts;
    for (const auto& m : dialogs.shownMessages) texts << m.text;
    EXPECT_EQ(texts, QStringList({"另存 已选文件 完成！", "移动 未选文件 完成！",
                                  "确定删除所有 已选文件 吗？", "删除已完成！"}));
}

// The user keeps two files and moves every other one away; the delete that follows
// in the same mode must still spare the two kept files.
TEST_F(MainWindowOperationsTest, MovingTheUnchosenFilesKeepsTheChoice) {
    StartOpening(4);
    WaitIdle();
    Tick(0);
    Tick(1);
    ui.unchosenCheck->setChecked(true);
    dialogs.folderAnswers = {elsewhere.path()};
    ui.moveButton->click();
    EXPECT_EQ(NamesIn(elsewhere.path()), QStringList({"f02.jpg", "f03.jpg"}));
    EXPECT_EQ(window.ChosenNames(), QStringList({"f00.jpg", "f01.jpg"}));
    EXPECT_EQ(ui.chosenList->headerItem()->text(0), "名称 (2)");
    EXPECT_EQ(GridTicked(), QStringList({"f00.jpg", "f01.jpg"}));

    dialogs.messageAnswers = {MessageAnswer::Ok};
    ui.deleteButton->click();
    EXPECT_EQ(NamesIn(folder.path()), QStringList({"f00.jpg", "f01.jpg"}));
    EXPECT_EQ(dialogs.shownMessages.back().text, "没有要删除的文件！");
}

// Wherever the chosen list is emptied, the grid's ticks go with it: what is ticked
// is always what is chosen, so the next tick starts a new choice.
TEST_F(MainWindowOperationsTest, EmptyingTheChosenListUnticksTheGrid) {
    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList left;  // in the folder afterwards
    };
    const Case cases[] = {
        {"move of the chosen files",
         [this] {
             dialogs.folderAnswers = {elsewhere.path()};
             ui.moveButton->click();
         },
         {"f02.jpg", "f03.jpg"}},
        {"delete of the chosen files",
         [this] {
             dialogs.messageAnswers = {MessageAnswer::Ok};
             ui.deleteButton->click();
         },
         {"f02.jpg", "f03.jpg"}},
        {"the folder opened again",
         [this] { window.OpenFolder(); },
         {"f00.jpg", "f01.jpg", "f02.jpg", "f03.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : NamesIn(elsewhere.path())) QFile::remove(elsewhere.file(name));
        StartOpening(4);
        WaitIdle();
        Tick(0);
        Tick(1);
        c.run();
        EXPECT_TRUE(window.ChosenNames().isEmpty());
        EXPECT_EQ(ui.chosenList->headerItem()->text(0), "名称");
        EXPECT_TRUE(GridTicked().isEmpty()) << GridTicked().join(' ').toStdString();
        EXPECT_EQ(NamesIn(folder.path()), c.left);
        WaitIdle();
        Tick(3);
        EXPECT_EQ(window.ChosenNames(), QStringList{"f03.jpg"});
    }
}

}  // namespace
