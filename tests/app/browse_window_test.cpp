// The main window driven as a user would: opening folders, paging, ticking,
// the selection menu, the preview, opening files and the page hot keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <chrono>

#include "../support/qt_print.h"
#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "app/main_window.h"
#include "app/wait_pumping.h"
#include "platform/shell.h"
#include "support/scripted_dialogs.h"
#include "ui_main_window.h"

namespace {

using platform::MessageAnswer;

// Drives one main window on a folder of generated pictures. Members are destroyed from the bottom
// up, so the window goes before the state it uses, and both go before the open hook and the
// scripted dialogs that replace the system's.
class BrowseWindowTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installed{dialogs};
    QStringList opened;
    // Collects the path of each file the window opens, in order.
    platform::ScopedOpenHook openHook{[this](const QString& path) { opened << path; }};
    TestFolder folder;
    AppState state;
    MainWindow window{state};
    Ui::MainWindow& ui = window.form();

    void SetUp() override {
        window.show();
        // Activation is what registers the page hot keys, so tests rely on the window being the
        // active one.
        QApplication::setActiveWindow(&window);
    }
    // A load still running would use the window and the state after they are destroyed.
    void TearDown() override { WaitIdle(); }

    // Names are padded to two digits, so 7 becomes f07.jpg and name order equals creation order up
    // to 100 files. The pictures are real JPEGs of 4 by 4 pixels, so that the preview can show
    // them.
    void MakeFiles(int n) {
        for (int i = 0; i < n; ++i) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            image.save(folder.file(QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                       "JPEG");
        }
    }

    // Lets a running page load finish, dispatching events meanwhile.
    // The buttons a finished load gives back; the last change the loader posts.
    bool ButtonsBack() const {
        return ui.pageUpButton->isEnabled() && ui.pageDownButton->isEnabled() &&
               ui.openFolderButton->isEnabled();
    }
    // Runs events until no page load runs and its last, posted, change is done.
    void WaitIdle() {
        // The limit turns a load that never ends into a failed check instead of a hanging test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Both conditions are needed: the counter can reach zero while the posted change that
        // enables the buttons still waits in the event queue, which WaitPumping() serves.
        while ((state.busyCounter.load() != 0 || !ButtonsBack()) &&
               std::chrono::steady_clock::now() < deadline) {
            WaitPumping(200);
        }
        // A failed ASSERT leaves only this function, and the calling test runs on.
        ASSERT_EQ(state.busyCounter.load(), 0) << "page load did not end";
        ASSERT_TRUE(ButtonsBack()) << "buttons not given back";
    }

    // Enters the folder the way a user does, by filling the box and pressing Return. The path is
    // given a trailing slash, which the opened folder must not keep.
    void Open(int files) {
        MakeFiles(files);
        ui.folderEdit->setText(folder.path() + "/");
        ui.folderEdit->setFocus();
        QTest::keyClick(ui.folderEdit, Qt::Key_Return);
        WaitIdle();
    }

    QStringList ItemTexts() const {
        QStringList texts;
        for (int i = 0; i < ui.thumbList->count(); ++i) texts << ui.thumbList->item(i)->text();
        return texts;
    }
    QString ChosenTitle() const { return ui.chosenList->headerItem()->text(0); }
    // The user clicks an item's check box.
    void UserToggles(int row) {
        // Changing the item's state raises the same change signal as a click on the box, without
        // needing its position.
        QListWidgetItem* item = ui.thumbList->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

TEST_F(BrowseWindowTest, OpensFolderAndTurnsPages) {
    Open(45);
    EXPECT_EQ(state.currentFolder, folder.path()) << "trailing / dropped";
    EXPECT_EQ(state.folderFiles.size(), 45);
    // A page holds 20 thumbnails: 45 files make pages of 20, 20 and 5.
    EXPECT_EQ(state.pageCount, 3);
    // The label counts from one, currentPage from zero.
    EXPECT_EQ(ui.pageLabel->text(), QStringLiteral("当前页：1 / 3"));
    EXPECT_EQ(ui.thumbList->count(), 20);
    EXPECT_TRUE(ui.openFolderButton->isEnabled());
    EXPECT_FALSE(ui.statusLabel->isVisible());
    EXPECT_TRUE(ui.pageLabel->hasFocus());

    ui.pageUpButton->click();  // before the first page: nothing to load
    EXPECT_EQ(state.busyCounter.load(), 0);
    // No events run between the two calls, so the second finds the load still busy; the page ends
    // at 1, not 2.
    window.TurnPage(PageDirection::Down);
    window.TurnPage(PageDirection::Down);  // dropped: the first turn's load runs
    WaitIdle();
    EXPECT_EQ(state.currentPage, 1);
    EXPECT_EQ(ui.thumbList->item(0)->text(), QStringLiteral("f20.jpg"));
    ui.pageDownButton->click();
    WaitIdle();
    EXPECT_EQ(ui.pageLabel->text(), QStringLiteral("当前页：3 / 3"));
    EXPECT_EQ(ItemTexts(), QStringList({"f40.jpg", "f41.jpg", "f42.jpg", "f43.jpg", "f44.jpg"}));
    ui.previewBox->show();
    ui.pageDownButton->click();  // past the last page: only the preview goes
    EXPECT_EQ(state.busyCounter.load(), 0);
    EXPECT_FALSE(ui.previewBox->isVisible());
    EXPECT_EQ(state.currentPage, 2);
}

// The grid's cells are fixed, whatever the names: a page of twenty always fits thumbList
// without a scroll bar, long names are elided in their cell and whole in the tooltip.
TEST_F(BrowseWindowTest, TwentyLongNamesFitThePageAndShowWholeInTheirTooltips) {
    const QStringList shapes = {
        "IMG_20240517_183512_%1.jpg",  // a phone's names: no space to wrap at
        "%1.jpg",
        "a long holiday picture with many words to wrap over lines %1.jpg",
        "长城 日落 全景 照片 第%1张 超长的文件名称需要省略.jpg",
    };
    for (const QString& shape : shapes) {
        SCOPED_TRACE(shape.toStdString());
        TestFolder pictures;
        QStringList names;
        for (int i = 0; i < 20; ++i) {
            names << shape.arg(123456789 + i);
            QImage image(30 + i, 20, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.save(pictures.file(names.back()), "JPEG");
        }
        names.sort();
        ui.folderEdit->setText(pictures.path());
        window.OpenFolder();
        WaitIdle();
        QListWidget& list = *ui.thumbList;
        ASSERT_EQ(ItemTexts(), names);
        QCoreApplication::processEvents();  // the view lays its items out
        EXPECT_FALSE(list.verticalScrollBar()->isVisible());
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
        const QRect viewport = list.viewport()->rect();
        QSize cell;
        for (int i = 0; i < list.count(); ++i) {
            const QRect rect = list.visualItemRect(list.item(i));
            EXPECT_TRUE(viewport.contains(rect)) << i;
            if (i == 0) cell = rect.size();
            EXPECT_EQ(rect.size(), cell) << "a fixed cell for " << names[i].toStdString();
            for (int j = 0; j < i; ++j) {
                EXPECT_FALSE(rect.intersects(list.visualItemRect(list.item(j)))) << i << " " << j;
            }
            EXPECT_EQ(list.item(i)->toolTip(), names[i]);
        }
        EXPECT_GE(cell.width(), 115);
        EXPECT_GE(cell.height(), 115);
        // Five to a row, four rows.
        EXPECT_EQ(list.visualItemRect(list.item(5)).top(),
                  list.visualItemRect(list.item(0)).bottom() + 1 + list.spacing());
        window.UpdateChosenList(names[0], true);
        EXPECT_EQ(ui.chosenList->topLevelItem(0)->toolTip(0), names[0]);
    }
}

TEST_F(BrowseWindowTest, EmptyFolderShowsPageOneOfZero) {
    Open(0);
    // The label shows currentPage + 1, which is 1 even when there is no page.
    EXPECT_EQ(ui.pageLabel->text(), QStringLiteral("当前页：1 / 0"));
    EXPECT_EQ(ui.thumbList->count(), 0);
    window.TurnPage(PageDirection::Down);
    EXPECT_EQ(state.busyCounter.load(), 0) << "0 is not below -1: nothing loads";
}

TEST_F(BrowseWindowTest, FolderErrorsAndBusyRefusal) {
    ui.folderEdit->setText(folder.file("missing"));
    window.OpenFolder();
    ASSERT_EQ(dialogs.shownMessages.size(), 1u);
    EXPECT_EQ(dialogs.shownMessages[0].text, QStringLiteral("目录不存在！"));
    EXPECT_EQ(dialogs.shownMessages[0].caption, QStringLiteral("目录不存在"));
    EXPECT_EQ(dialogs.shownMessages[0].icon, platform::MessageIcon::Exclamation);
    EXPECT_TRUE(state.currentFolder.isEmpty());

    state.busyCounter = 4;
    // The box still names the missing folder, yet the busy message comes: the counter is looked at
    // first.
    window.OpenFolder();
    EXPECT_EQ(dialogs.shownMessages.back().text, QStringLiteral("程序正忙，请稍后执行此操作！"));
    EXPECT_EQ(dialogs.shownMessages.back().caption, QStringLiteral("信息："));
    // Reset by hand, since no load will do it and WaitIdle() would run into its limit.
    state.busyCounter = 0;

    // A cancelled folder browser empties the folder box and opens nothing.
    ui.openFolderButton->click();
    EXPECT_EQ(dialogs.browserTitles, QStringList{QStringLiteral("选择图片所在的文件夹")});
    EXPECT_TRUE(ui.folderEdit->text().isEmpty());
    // Enter with only spaces does nothing.
    ui.folderEdit->setText(QStringLiteral(" \u3000 "));
    // The box holds two plain blanks around an ideographic one, which counts as blank too.
    QTest::keyClick(ui.folderEdit, Qt::Key_Return);
    EXPECT_EQ(dialogs.shownMessages.size(), 2u);
}

TEST_F(BrowseWindowTest, FolderBrowserOpensInTheBrowsedFolderElseHome) {
    ui.openFolderButton->click();  // nothing browsed yet; cancelled
    Open(1);
    ui.openFolderButton->click();
    EXPECT_EQ(dialogs.browserStartFolders, QStringList({QDir::homePath(), folder.path()}));
}

TEST_F(BrowseWindowTest, TicksSurvivePagingWithoutDuplicates) {
    Open(25);
    UserToggles(0);
    UserToggles(3);
    // Untick and tick again: f00 leaves the list and comes back at its end, behind f03.
    UserToggles(0);
    UserToggles(0);
    EXPECT_EQ(window.ChosenNames(), QStringList({"f03.jpg", "f00.jpg"}));
    EXPECT_EQ(ChosenTitle(), QStringLiteral("名称 (2)"));
    ui.pageDownButton->click();
    WaitIdle();
    // Row 1 of the second page is 20 + 1, that is f21.
    UserToggles(1);
    ui.pageUpButton->click();
    WaitIdle();
    EXPECT_EQ(ui.thumbList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(ui.thumbList->item(3)->checkState(), Qt::Checked);
    // Row 1 is f01 here; the tick given to row 1 of the other page belongs to f21. Choices go by
    // name, not by row.
    EXPECT_EQ(ui.thumbList->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window.ChosenNames(), QStringList({"f03.jpg", "f00.jpg", "f21.jpg"}))
        << "re-ticking on load adds no row";
    // Opening the folder again drops the choices.
    QTest::keyClick(ui.folderEdit, Qt::Key_Return);
    WaitIdle();
    EXPECT_TRUE(window.ChosenNames().isEmpty());
    EXPECT_EQ(ChosenTitle(), QStringLiteral("名称"));
}

TEST_F(BrowseWindowTest, SelectAllInvertAndClear) {
    Open(25);
    window.UpdateChosenList("f22.jpg", true);  // chosen on another page
    UserToggles(1);
    window.SelectAllOnPage();
    // 20 names from this page plus f22; f01 was chosen already and is not added twice.
    ASSERT_EQ(window.ChosenNames().size(), 21);
    EXPECT_EQ(window.ChosenNames().mid(0, 3), QStringList({"f22.jpg", "f01.jpg", "f00.jpg"}));
    EXPECT_EQ(ChosenTitle(), QStringLiteral("名称 (21)"));

    // With rows 0 and 2 unticked, inverting drops the other 18 and adds these two. f22 is on
    // another page and stays.
    UserToggles(0);
    UserToggles(2);
    window.InvertChoiceOnPage();
    EXPECT_EQ(window.ChosenNames(), QStringList({"f22.jpg", "f00.jpg", "f02.jpg"}));
    EXPECT_EQ(ui.thumbList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(ui.thumbList->item(5)->checkState(), Qt::Unchecked);

    // No row selected: no question, focus to the list.
    window.ClearChosenSelection();
    EXPECT_TRUE(dialogs.shownMessages.empty());
    EXPECT_TRUE(ui.chosenList->hasFocus());

    ui.chosenList->topLevelItem(0)->setSelected(true);  // f22, on another page
    ui.chosenList->topLevelItem(2)->setSelected(true);  // f02, on this page
    // One answer is used up per question, in this order.
    dialogs.messageAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    window.ClearChosenSelection();
    EXPECT_EQ(window.ChosenNames().size(), 3) << "No changes nothing";
    window.ClearChosenSelection();
    EXPECT_EQ(dialogs.shownMessages.back().text, QStringLiteral("确定取消选择吗？"));
    EXPECT_EQ(dialogs.shownMessages.back().buttons, platform::MessageButtons::YesNo);
    // A selected name is dropped whether or not its thumbnail is on the page; for f02 the tick
    // goes as well.
    EXPECT_EQ(window.ChosenNames(), QStringList({"f00.jpg"}));
    EXPECT_EQ(ui.thumbList->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(ChosenTitle(), QStringLiteral("名称 (1)"));

    // Unticking a name that is not chosen rewrites the title only.
    window.UpdateChosenList("other.jpg", false);
    EXPECT_EQ(ChosenTitle(), QStringLiteral("名称 (1)"));
    window.UpdateChosenList("", true);
    EXPECT_EQ(window.ChosenNames().size(), 1);
}

// The window shows the chosen list's rows: clearing thousands of selected rows at
// once keeps the others in order, unticks the page's thumbnails among them and
// keeps the view and the list in step.
TEST_F(BrowseWindowTest, ClearingThousandsOfSelectedRows) {
    Open(25);
    UserToggles(4);  // f04, the first row
    for (int i = 0; i < 4000; ++i) window.UpdateChosenList(QStringLiteral("n%1.jpg").arg(i), true);
    UserToggles(7);  // f07, the last row
    QTreeWidget& list = *ui.chosenList;
    ASSERT_EQ(list.topLevelItemCount(), 4002);
    QItemSelection rows;
    for (int r = 0; r <= 4001; r += r < 4000 ? 2 : 1) {  // f04, n1, n3, ... n3999 and f07
        const QModelIndex index = list.model()->index(r, 0);
        rows.select(index, index);
    }
    list.selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(list.selectionModel()->selectedRows().size(), 2002);
    dialogs.messageAnswers = {MessageAnswer::Yes};
    window.ClearChosenSelection();

    QStringList left;
    for (int i = 0; i < 4000; i += 2) left << QStringLiteral("n%1.jpg").arg(i);
    ASSERT_EQ(window.ChosenNames().size(), left.size());
    EXPECT_TRUE(window.ChosenNames() == left);
    ASSERT_EQ(list.topLevelItemCount(), 2000) << "the view shows the list";
    for (int r = 0; r < list.topLevelItemCount(); r += 499) {
        EXPECT_EQ(list.topLevelItem(r)->text(0), left[r]);
        EXPECT_EQ(list.topLevelItem(r)->toolTip(0), left[r]);
    }
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(ChosenTitle(), QStringLiteral("名称 (2000)"));
    EXPECT_EQ(ui.thumbList->item(4)->checkState(), Qt::Unchecked);
    EXPECT_EQ(ui.thumbList->item(7)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window.chosenRow(1999), QStringLiteral("n3998.jpg"));
    EXPECT_EQ(window.chosenCount(), 2000);

    // The list goes on from there: a removed name comes back at the bottom, a kept one
    // is found where it now is.
    UserToggles(4);
    window.UpdateChosenList("n2.jpg", false);
    EXPECT_EQ(window.ChosenNames().back(), QStringLiteral("f04.jpg"));
    EXPECT_EQ(window.ChosenNames().mid(0, 2), QStringList({"n0.jpg", "n4.jpg"}));
    EXPECT_EQ(list.topLevelItem(1)->text(0), QStringLiteral("n4.jpg"));
    EXPECT_EQ(list.topLevelItemCount(), 2000);
}

TEST_F(BrowseWindowTest, SelectMenuOnlyWhenNoLoadRuns) {
    Open(3);
    QWidget* viewport = ui.thumbList->viewport();
    // A non-zero counter is taken as a running load; no real one is started.
    state.busyCounter = 2;
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(800, 500));
    EXPECT_FALSE(window.selectMenu()->isVisible());
    state.busyCounter = 0;
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(800, 500));
    EXPECT_TRUE(window.selectMenu()->isVisible());
    window.selectMenu()->hide();
}

TEST_F(BrowseWindowTest, PreviewAndOpeningFiles) {
    Open(3);
    QListWidget& list = *ui.thumbList;
    // visualItemRect() is in viewport coordinates, so the mouse events go to the viewport and not
    // to the list.
    const QPoint onItem = list.visualItemRect(list.item(1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, onItem);
    EXPECT_TRUE(ui.previewBox->isVisible());
    ASSERT_FALSE(ui.previewBox->pixmap().isNull());
    EXPECT_EQ(ui.previewBox->pixmap().size(), QSize(4, 4)) << "small pictures keep their size";

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, onItem);
    EXPECT_EQ(opened, QStringList{folder.file("f01.jpg")});

    // A click on an empty part hides the preview and focuses the page label.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(850, 600));
    EXPECT_FALSE(ui.previewBox->isVisible());
    EXPECT_TRUE(ui.pageLabel->hasFocus());

    // Rows follow the order of choosing: f02 becomes row 0 and f00 row 1.
    window.UpdateChosenList("f02.jpg", true);
    window.UpdateChosenList("f00.jpg", true);
    ui.chosenList->setFocus();
    QTest::keyRelease(ui.chosenList, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1) << "no row selected";
    // The lower row is selected first, so the result depends on position in the list, not on the
    // order of selecting.
    ui.chosenList->topLevelItem(1)->setSelected(true);
    ui.chosenList->topLevelItem(0)->setSelected(true);
    QTest::keyRelease(ui.chosenList, Qt::Key_Return);
    EXPECT_EQ(opened.last(), folder.file("f02.jpg")) << "the topmost selected row";
}

TEST_F(BrowseWindowTest, LockDisablesOnlyTheOperations) {
    Open(25);
    ui.lockAllCheck->click();
    for (QPushButton* b :
         {ui.renameButton, ui.convertButton, ui.saveAsButton, ui.moveButton, ui.deleteButton}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    ui.pageDownButton->click();
    WaitIdle();
    EXPECT_EQ(state.currentPage, 1) << "paging still works";
    ui.lockAllCheck->click();
    EXPECT_TRUE(ui.deleteButton->isEnabled());
}

TEST_F(BrowseWindowTest, HotKeysTurnPagesWhileTheWindowIsActive) {
    Open(65);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    EXPECT_NE(state.hotKeyIds[0], 0);
    ui.folderEdit->setFocus();
    const QString typed = ui.folderEdit->text();

    QTest::keyClick(ui.folderEdit, Qt::Key_Down);  // Down in the folder box turns the page
    WaitIdle();
    EXPECT_EQ(state.currentPage, 1);
    EXPECT_EQ(ui.folderEdit->text(), typed);
    QTest::keyClick(ui.thumbList, Qt::Key_Down);
    WaitIdle();
    QTest::keyClick(ui.chosenList, Qt::Key_W);
    WaitIdle();
    EXPECT_EQ(state.currentPage, 1);

    ui.folderEdit->setFocus();
    QTest::keyClick(ui.folderEdit, 'W', Qt::ShiftModifier);  // with Shift: typed
    EXPECT_EQ(ui.folderEdit->text(), typed + "W");
    EXPECT_EQ(state.currentPage, 1);

    // Another window of the program active (a dialog): the keys are released.
    QWidget dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(window.hotKeys().IdFor(Qt::Key_S), 0);
    QTest::keyClick(ui.folderEdit, Qt::Key_S);
    EXPECT_EQ(state.busyCounter.load(), 0);
    EXPECT_EQ(state.currentPage, 1);
    dialog.hide();

    // Back to the window: fresh ids in the order W, S, Up, Down.
    const auto oldIds = state.hotKeyIds;
    QApplication::setActiveWindow(&window);
    EXPECT_GT(state.hotKeyIds[0], oldIds[3]);
    EXPECT_EQ(state.hotKeyIds[1], state.hotKeyIds[0] + 1);
    EXPECT_EQ(state.hotKeyIds[3], state.hotKeyIds[0] + 3);
    window.OnHotKey(state.hotKeyIds[3]);  // Down
    WaitIdle();
    EXPECT_EQ(state.currentPage, 2);
}

TEST_F(BrowseWindowTest, ReleasedHotKeysReadZero) {
    ASSERT_NE(state.hotKeyIds[0], 0);
    window.UnregisterPageHotKeys();
    // The extra parentheses keep the comma in std::array<int, 4> from splitting the macro's
    // arguments.
    EXPECT_EQ(state.hotKeyIds, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(window.hotKeys().IdFor(Qt::Key_W), 0);
}

TEST_F(BrowseWindowTest, PageKeysTurnPagesWhileAPopupMenuIsOpen) {
    Open(45);
    window.helpMenu()->popup(window.mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.helpMenu()));
    // The keys go to the menu, which holds the keyboard while open; the page must turn all the
    // same, and Up must not just move the menu's selection.
    QTest::keyClick(window.helpMenu(), Qt::Key_S);
    WaitIdle();
    EXPECT_EQ(state.currentPage, 1);
    QTest::keyClick(window.helpMenu(), Qt::Key_Up);
    WaitIdle();
    EXPECT_EQ(state.currentPage, 0);
    window.helpMenu()->hide();
}

TEST_F(BrowseWindowTest, EnterShowsThePreviewAndHeldEnterOpensOnce) {
    Open(3);
    QListWidget& list = *ui.thumbList;
    list.setFocus();
    list.setCurrentRow(2);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(ui.previewBox->isVisible()) << "Enter activates the selected thumbnail";

    window.UpdateChosenList("f01.jpg", true);
    ui.chosenList->topLevelItem(0)->setSelected(true);
    ui.chosenList->setFocus();
    // A held key repeats its press and release; only the real release counts.
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the event as an auto-repeat.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(ui.chosenList, &press);
        QApplication::sendEvent(ui.chosenList, &release);
    }
    EXPECT_TRUE(opened.isEmpty());
    QTest::keyRelease(ui.chosenList, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{folder.file("f01.jpg")});
}

TEST_F(BrowseWindowTest, TakenHotKeyGetsIdZeroAndTypesNormally) {
    Open(25);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    window.hotKeys().takenKeys = {Qt::Key_S};
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(state.hotKeyIds[1], 0);
    EXPECT_NE(state.hotKeyIds[0], 0);
    ui.folderEdit->setText(QString());
    ui.folderEdit->setFocus();
    QTest::keyClick(ui.folderEdit, Qt::Key_S);
    EXPECT_EQ(ui.folderEdit->text(), QStringLiteral("s"));
    EXPECT_EQ(state.busyCounter.load(), 0);
    // Elsewhere too the taken key turns no page, while W still does.
    ui.chosenList->setFocus();
    QTest::keyClick(ui.chosenList, Qt::Key_S);
    EXPECT_EQ(state.busyCounter.load(), 0);
    EXPECT_EQ(state.currentPage, 0);
}

// Linux names tell letter cases apart: in the focused folder box w and s are
// typed (a path such as /home/user/Pictures/sunsets can be typed at all), while
// Up and Down still turn pages there; everywhere else the four keys turn pages.
TEST_F(BrowseWindowTest, FolderBoxTakesTheLettersAndLeavesTheArrowsToPaging) {
    Open(65);
    struct Case {
        const char* focus;  // the widget that has the keyboard focus
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* typed;  // what lands in the folder box, from empty
        int page;           // the page shown afterwards, from the second page
    } cases[] = {
        {"folderEdit", Qt::Key_W, Qt::NoModifier, "w", 1},
        {"folderEdit", Qt::Key_S, Qt::NoModifier, "s", 1},
        {"folderEdit", Qt::Key_S, Qt::ShiftModifier, "S", 1},
        {"folderEdit", Qt::Key_Up, Qt::NoModifier, "", 0},
        {"folderEdit", Qt::Key_Down, Qt::NoModifier, "", 2},
        {"thumbList", Qt::Key_W, Qt::NoModifier, "", 0},
        {"thumbList", Qt::Key_S, Qt::NoModifier, "", 2},
        {"chosenList", Qt::Key_Down, Qt::NoModifier, "", 2},
        {"pageLabel", Qt::Key_W, Qt::NoModifier, "", 0},
        {"unchosenCheck", Qt::Key_S, Qt::NoModifier, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " key " + std::to_string(c.key));
        while (state.currentPage != 1) {
            window.TurnPage(state.currentPage < 1 ? PageDirection::Down : PageDirection::Up);
            WaitIdle();
        }
        ASSERT_EQ(state.currentPage, 1);
        ui.folderEdit->clear();
        auto* focus = window.findChild<QWidget*>(QString::fromLatin1(c.focus));
        ASSERT_NE(focus, nullptr);
        focus->setFocus();
        ASSERT_TRUE(focus->hasFocus());
        // A letter key carries its text, upper case with Shift, as a keyboard sends it.
        const bool letter = c.key >= Qt::Key_A && c.key <= Qt::Key_Z;
        const QString text = !letter                           ? QString()
                             : c.modifiers & Qt::ShiftModifier ? QString(QChar(c.key))
                                                               : QString(QChar(c.key)).toLower();
        QTest::sendKeyEvent(QTest::Click, focus, c.key, text, c.modifiers);
        WaitIdle();
        EXPECT_EQ(ui.folderEdit->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(state.currentPage, c.page);
    }
}

// A leading "~" in the folder box is the home folder, as in a shell.
TEST_F(BrowseWindowTest, TildeInTheFolderBoxIsTheHomeFolder) {
    ScopedEnv home("HOME", folder.path().toUtf8());
    folder.mkdir("Pictures");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(folder.file("Pictures/sunsets.jpg"), "JPEG");
    struct Case {
        const char* typed;
        QString opened;  // currentFolder afterwards
    } cases[] = {
        {"~/Pictures/", folder.file("Pictures")},
        {"~/Pictures", folder.file("Pictures")},
        {"~", folder.path()},
    };
    for (const Case& c : cases) {
        ui.folderEdit->setText(QString::fromUtf8(c.typed));
        ui.folderEdit->setFocus();
        QTest::keyClick(ui.folderEdit, Qt::Key_Return);
        WaitIdle();
        EXPECT_TRUE(dialogs.shownMessages.empty()) << c.typed;
        EXPECT_EQ(state.currentFolder, c.opened) << c.typed;
        EXPECT_EQ(ui.folderEdit->text(), QString::fromUtf8(c.typed)) << "the box keeps the text";
    }
    EXPECT_EQ(ItemTexts(), QStringList()) << "the home folder of this test has no pictures";
    ui.folderEdit->setText(QStringLiteral("~/Pictures"));
    window.OpenFolder();
    WaitIdle();
    EXPECT_EQ(ItemTexts(), QStringList{"sunsets.jpg"});
    // "~user" is not this user's home folder but a folder name that does not exist.
    ui.folderEdit->setText(QStringLiteral("~nobody-here/Pictures"));
    window.OpenFolder();
    ASSERT_EQ(dialogs.shownMessages.size(), 1u);
    EXPECT_EQ(dialogs.shownMessages[0].text, QStringLiteral("目录不存在！"));
    EXPECT_EQ(state.currentFolder, folder.file("Pictures"));
}

}  // namespace
