/*
 * Checks the main window through its real widgets: layout, captions, start-up state and the steps
 * of closing. The window and each test share one AppState, so a test can pretend that a load is
 * running by raising busyCounter. Questions to the user go to scripted dialogs: a test queues its
 * replies in messageAnswers, triggers the close, then reads shownMessages to see what was asked.
 * One test builds its own windows, because its environment must be set before a window is
 * constructed.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "../support/qt_print.h"
#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "../support/text_fit.h"
#include "about/about_window.h"
#include "about/link_notice_window.h"
#include "conversion/conversion_chooser.h"
#include "conversion/format_window.h"
#include "conversion/size_window.h"
#include "fileops/rename_window.h"
#include "support/scripted_dialogs.h"
#include "ui_main_window.h"

namespace {

using platform::MessageAnswer;

// Members are built top to bottom and destroyed in reverse. The scripted dialogs are therefore
// installed before the window is constructed and stay until it is gone, and the state the window
// refers to outlives it.
class MainWindowTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installed{dialogs};
    AppState state;
    MainWindow window{state};

    // Qt reports a child as visible only when its parents are shown too, so the visibility checks
    // below need a shown window.
    void SetUp() override { window.show(); }
};

TEST_F(MainWindowTest, FormMatchesTheLayout) {
    struct Control {
        const char* name;
        QRect geometry;
        const char* text;  // nullptr: no text to check
        bool visible;
    };
    const Control controls[] = {
        {"downloadButton", {910, 47, 171, 40}, "批量下载网络美图", true},
        {"openFolderButton", {6, 7, 98, 32}, "打开图片目录", true},
        {"renameButton", {500, 7, 76, 32}, "更名 (R)", true},
        {"convertButton", {582, 7, 76, 32}, "转换 (C)", true},
        {"saveAsButton", {664, 7, 76, 32}, "另存 (S)", true},
        {"moveButton", {746, 7, 76, 32}, "移动 (M)", true},
        {"deleteButton", {828, 7, 76, 32}, "删除 (D)", true},
        {"lockAllCheck", {911, 7, 96, 16}, "锁定所有操作", true},
        {"unchosenCheck", {911, 24, 190, 16}, "操作未选文件", true},
        {"statusLabel", {341, 311, 280, 24}, "标签", false},
        {"previewBox", {168, 200, 300, 300}, nullptr, false},
        {"pageDownButton", {911, 647, 169, 30}, "下  页 (Down)", true},
        {"pageUpButton", {911, 613, 169, 30}, "上  页 ( Up )", true},
        {"pageLabel", {937, 591, 120, 16}, "当前页：1", true},
        {"templateCanvas", {40, 80, 115, 115}, nullptr, false},
        {"thumbList", {6, 47, 900, 630}, nullptr, true},
        {"exitButton", {1003, 557, 77, 26}, "退出程序", true},
        {"clearChoiceButton", {911, 557, 88, 26}, "<< 取消选择", true},
        {"chosenList", {911, 92, 169, 460}, nullptr, true},
        {"folderEdit", {112, 8, 380, 30}, nullptr, true},
        {"helpToolbar", {1008, 4, 88, 24}, nullptr, true},
    };
    for (const auto& c : controls) {
        auto* widget = window.findChild<QWidget*>(QString::fromLatin1(c.name));
        // Ends the test on a missing control, since the lines below dereference the pointer.
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        EXPECT_EQ(widget->isVisible(), c.visible) << c.name;
        if (c.text == nullptr) continue;
        // Reading the text as a Qt property lets one loop serve buttons, check boxes and labels
        // without a cast for each class.
        QString text = widget->property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Varnel图片批量处理工具"));
    // The outer size, frame included, is fixed; the client area is what is left.
    EXPECT_EQ(window.frameGeometry().size(), QSize(1094, 712));
    // Equal minimum and maximum sizes leave the user no room to resize the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "not resizable";
    EXPECT_FALSE(window.form().lockAllCheck->isChecked());
    EXPECT_FALSE(window.form().unchosenCheck->isChecked());
    EXPECT_EQ(window.form().chosenList->headerItem()->text(0), QStringLiteral("名称"));
    EXPECT_EQ(window.form().chosenList->columnWidth(0), 147);
    EXPECT_TRUE(window.form().chosenList->header()->sectionsClickable());
    ASSERT_NE(window.selectMenu(), nullptr);
    EXPECT_EQ(window.selectMenu()->actions().size(), 2);
    EXPECT_EQ(window.helpMenu()->actions().size(), 3);
}

// The status text is a plain label over the thumbnail grid: it has its own background, so the
// grid does not show through around its text.
TEST_F(MainWindowTest, StatusLabelHasItsOwnBackgroundOverTheGrid) {
    QLabel& label = *window.form().statusLabel;
    label.setText(QStringLiteral("...正在载入第1页20张图片..."));
    label.show();
    // The check means something only if the grid lies behind the whole label: 341 to 620 across
    // and 311 to 334 down falls within the grid's 6 to 905 and 47 to 676.
    ASSERT_TRUE(window.form().thumbList->geometry().contains(label.geometry()));
    const QImage shot = window.grab().toImage();
    const QColor background = label.palette().color(QPalette::Window);
    // If both colours were the same, the pixels below could not tell the label from the grid
    // showing through.
    ASSERT_NE(background, QColor(236, 243, 255)) << "the grid's colour";
    // The label's right end holds no text.
    const QPoint corner = label.geometry().topRight() + QPoint(-2, 2);
    EXPECT_EQ(shot.pixelColor(corner), background);
    EXPECT_EQ(shot.pixelColor(label.geometry().bottomRight() + QPoint(-2, -2)), background);
}

// Every window of the program shows its captions whole, none drawn over another control.
TEST_F(MainWindowTest, EveryWindowShowsItsCaptionsWhole) {
    // The vector owns these windows and is destroyed when the test body ends, before the fixture's
    // main window, which all but the last of them are given.
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<fileops::RenameWindow>(window, &window));
    windows.push_back(std::make_unique<conversion::ConversionChooser>(window, &window));
    windows.push_back(std::make_unique<conversion::FormatWindow>(window, &window));
    windows.push_back(std::make_unique<conversion::SizeWindow>(window, &window));
    windows.push_back(std::make_unique<about::AboutWindow>(&window));
    windows.push_back(std::make_unique<about::LinkNoticeWindow>());
    EXPECT_EQ(TextsNotSeenWhole(window), QStringList()) << "main window";
    for (const auto& other : windows) {
        other->show();
        EXPECT_EQ(TextsNotSeenWhole(*other), QStringList()) << other->windowTitle().toStdString();
        other->hide();
    }
}

// The fixture has only constructed and shown the window, so everything checked here comes from
// start-up alone.
TEST_F(MainWindowTest, CreatedStepPreparesStateAndProposesDocuments) {
    for (const auto& canvas : state.thumbCanvases) {
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->rendered().size(), QSize(115, 115));
    }
    EXPECT_TRUE(state.currentFolder.isEmpty()) << "nothing is opened before the user asks";
    const QString proposed = window.form().folderEdit->text();
    // The folder depends on the machine running the test, so only its form is checked: nothing, or
    // a path with a closing slash.
    EXPECT_TRUE(proposed.isEmpty() || proposed.endsWith('/')) << proposed.toStdString();
    EXPECT_FALSE(state.scratchFolder.isEmpty());
}

// Uses no fixture, because that would construct a window before HOME points to the temporary
// folder.
TEST(MainWindowStart, ProposesTheDesktopsDocumentsFolderElseHome) {
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installed{dialogs};
    TestFolder home;
    ScopedEnv homeVariable("HOME", home.path().toUtf8());
    // The user-dirs.dirs file is looked for under XDG_CONFIG_HOME first and under ~/.config only
    // without it, so a value from the desktop session would hide the file written below.
    ScopedEnv configVariable("XDG_CONFIG_HOME", std::nullopt);
    home.mkdir(".config");
    home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    // A decoy: this folder exists but is not the configured one, so the first window must propose
    // the home folder and not this.
    home.mkdir("Documents");
    {
        AppState state;
        MainWindow window{state};
        EXPECT_EQ(window.form().folderEdit->text(), home.path() + "/") << "文档 does not exist";
    }
    // The proposal is made during construction, so the newly created folder is tested with a fresh
    // state and window.
    home.mkdir("文档");
    AppState state;
    MainWindow window{state};
    EXPECT_EQ(window.form().folderEdit->text(), home.file("文档") + "/");
}

TEST_F(MainWindowTest, CancelledQuitChangesNothing) {
    state.busyCounter = 3;  // a load in progress stays in progress
    dialogs.messageAnswers = {MessageAnswer::Cancel};
    EXPECT_FALSE(window.RequestClose());
    // Stops here if nothing was asked, because front() on an empty list is undefined.
    ASSERT_EQ(dialogs.shownMessages.size(), 1u);
    const auto& asked = dialogs.shownMessages.front();
    EXPECT_EQ(asked.text, QStringLiteral("确定退出程序吗？"));
    EXPECT_EQ(asked.caption, QStringLiteral("关闭窗口"));
    EXPECT_EQ(asked.buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(asked.icon, platform::MessageIcon::Exclamation);
    EXPECT_TRUE(window.isVisible());
    // The closing message belongs to an accepted quit only; after a cancel the label stays hidden.
    EXPECT_FALSE(window.form().statusLabel->isVisible());
    EXPECT_EQ(state.busyCounter.load(), 3);
    state.busyCounter = 0;  // the pretended load ends before the window goes
}

TEST_F(MainWindowTest, DismissedQuitBoxCountsAsCancel) {
    EXPECT_FALSE(window.RequestClose());  // empty answer queue: the box was closed
    EXPECT_TRUE(window.isVisible());
}

// An accepted quit first shows the closing text, then waits until busyCounter is back at 0, and
// only then hides the window. The timer callback looks at the window in the middle of that wait.
TEST_F(MainWindowTest, QuitWaitsForRunningLoadWhileDispatchingEvents) {
    state.busyCounter = 1;
    bool loadEnded = false;
    // The load ends on the UI thread's event queue: only a waiting loop that keeps
    // dispatching events lets it finish.
    QTimer::singleShot(30, &window, [&] {
        EXPECT_TRUE(window.isVisible()) << "still open while the load runs";
        EXPECT_EQ(window.form().statusLabel->text(), QStringLiteral("...正在关闭程序..."));
        EXPECT_TRUE(window.form().statusLabel->isVisible());
        loadEnded = true;
        state.busyCounter = 0;
    });
    // The timer and the answer must both be in place before RequestClose, which does not return
    // until the load has ended.
    dialogs.messageAnswers = {MessageAnswer::Ok};
    EXPECT_TRUE(window.RequestClose());
    // The callback sets this flag, so finding it true here proves that RequestClose did not return
    // before the load was over.
    EXPECT_TRUE(loadEnded);
    EXPECT_FALSE(window.isVisible());
}

// Closing from the title bar and clicking the exit button lead to the same question, and the
// window stays open until one is answered with Ok.
TEST_F(MainWindowTest, TitleBarCloseAndExitButtonAsk) {
    dialogs.messageAnswers = {MessageAnswer::Cancel, MessageAnswer::Cancel, MessageAnswer::Ok};
    window.close();
    EXPECT_TRUE(window.isVisible());
    window.form().exitButton->click();
    EXPECT_TRUE(window.isVisible());
    window.form().exitButton->click();
    EXPECT_FALSE(window.isVisible());
    // Three attempts, three questions: a click that asked once for the button and again for the
    // close it causes would raise this count.
    EXPECT_EQ(dialogs.shownMessages.size(), 3u);
}

}  // namespace
