// The size window driven as a user would, with a BatchHost double.
#include "conversion/size_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "../support/text_fit.h"
#include "conversion/typed_input.h"
#include "conversion_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_host.h"
#include "ui_size_window.h"

namespace conversion {
namespace {

using platform::MessageAnswer;
using test::DecodeOutput;
using test::TwoBands;
using test::WritePicture;

// Drives the size window by mouse and keys in its two modes, percentages and fixed pixel sizes,
// and checks the box texts, the messages and the sizes of the written pictures. In fixed mode,
// focusing a box fills it from the host's saved text, and what is typed is saved back there, so
// the host carries the sizes from one window to the next. While the ratio is locked, the other box
// shows the placeholder below, which is never saved and makes a run derive that side. Tests set
// the mode, the texts and the dialog answers first, then convert and decode the outputs.
const QString kLocked = QStringLiteral("锁定");

// Member order matters: the window is declared last but for ui, so it is destroyed before the host
// and the dialogs it was opened with. ui points into the window and is valid until the next Open
// or reset.
class SizeWindowTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installed{dialogs};
    TestFolder pictures;
    TestFolder out;
    TestHost host;
    std::unique_ptr<SizeWindow> window;
    Ui::SizeWindow* ui = nullptr;

    void SetUp() override {
        host.folder = pictures.path();
        Open();
    }
    // Builds the new window before the assignment destroys the old one. A test that needs the old
    // one gone first resets it itself.
    void Open() {
        window = std::make_unique<SizeWindow>(host, nullptr);
        ui = &window->form();
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    void FixedMode() { QTest::mouseClick(ui->fixedSizeRadio, Qt::LeftButton); }
    // A real click, because the boxes are filled when focus arrives. The size boxes are disabled
    // in percentage mode and would take no click, so FixedMode comes first for them.
    void Focus(QLineEdit* box) { QTest::mouseClick(box, Qt::LeftButton); }
    // The user selects the box's text and types over it.
    void TypeInto(QLineEdit* box, const QString& text) {
        // Focus first, since its arrival can rewrite the text; selecting before that could lose
        // the selection, and the typed text would then join the old instead of replacing it.
        Focus(box);
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    // The input rule belongs to each box and changes while the window is open: a box showing the
    // placeholder has the digit rule off, the one being edited has it on.
    bool DigitsOnly(QLineEdit* box) { return InputModeOf(box)->digitsOnly(); }
    // Converts into a folder other than the browsed one, so no overwrite question comes and the
    // completion is the first message. The tests about the browsed folder click the button
    // themselves.
    void Run() {
        ui->sizeFolderEdit->setText(out.path());
        ui->sizeConvertButton->click();
    }
    QStringList Texts() const {
        QStringList texts;
        for (const auto& shown : dialogs.shownMessages) texts << shown.text;
        return texts;
    }
};

TEST_F(SizeWindowTest, OpensInPercentageMode) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("转换图片尺寸"));
    EXPECT_TRUE(ui->percentRadio->isChecked());
    EXPECT_TRUE(ui->lockRatioCheck->isChecked());
    EXPECT_EQ(ui->widthPercentEdit->text(), QStringLiteral("100"));
    EXPECT_EQ(ui->heightPercentEdit->text(), QStringLiteral("100"));
    EXPECT_TRUE(ui->widthPercentEdit->isEnabled());
    // The pixel boxes open empty even when sizes are saved; the saved texts come in with focus.
    EXPECT_EQ(ui->widthEdit->text(), QString());
    EXPECT_EQ(ui->heightEdit->text(), QString());
    EXPECT_FALSE(ui->widthEdit->isEnabled());
    EXPECT_FALSE(ui->heightEdit->isEnabled());
    EXPECT_EQ(ui->heightEdit->geometry(), QRect(272, 89, 40, 20));
    EXPECT_EQ(ui->sizeFolderEdit->text(), pictures.path());
    EXPECT_EQ(ui->sizeStatusLabel->text(), QStringLiteral("转换 已选文件 图片尺寸 (覆盖同名文件)"));
    EXPECT_FALSE(ui->sizeProgressBar->isVisible());
    EXPECT_EQ(ui->sizeProgressBar->geometry(), ui->sizeStatusLabel->geometry());

    FixedMode();
    EXPECT_FALSE(ui->widthPercentEdit->isEnabled());
    EXPECT_TRUE(ui->widthEdit->isEnabled());
    EXPECT_TRUE(ui->heightEdit->isEnabled());
}

// Every caption of the window is seen whole: the "%" signs stand beside their boxes, not over
// them.
TEST_F(SizeWindowTest, CaptionsAreSeenWhole) {
    EXPECT_EQ(TextsNotSeenWhole(*window), QStringList());
}

TEST_F(SizeWindowTest, PercentagesClampAndMirrorWhileLocked) {
    struct Case {
        QLineEdit* box;
        QString typed;
        QString width;
        QString height;
    };
    // The limits are 1 and 100, and the lock copies the resulting text in either direction: "150"
    // in the width gives "100" in both, and "-7" in the height gives "1" in both. Text in range is
    // copied as it stands, so "075" keeps its zero.
    const Case cases[] = {
        {ui->widthPercentEdit, "150", "100", "100"}, {ui->widthPercentEdit, "0", "1", "1"},
        {ui->heightPercentEdit, "50", "50", "50"},   {ui->widthPercentEdit, "", "1", "1"},
        {ui->heightPercentEdit, "-7", "1", "1"},     {ui->widthPercentEdit, "075", "075", "075"},
    };
    for (const Case& c : cases) {
        c.box->setText(c.typed);
        EXPECT_EQ(ui->widthPercentEdit->text(), c.width) << c.typed.toStdString();
        EXPECT_EQ(ui->heightPercentEdit->text(), c.height) << c.typed.toStdString();
    }
    ui->lockRatioCheck->setChecked(false);
    ui->widthPercentEdit->setText("30");
    // Still the text of the last case above: with the lock off, the new width of 30 is not copied.
    EXPECT_EQ(ui->heightPercentEdit->text(), QStringLiteral("075"));
}

TEST_F(SizeWindowTest, FocusFillsTheSizeBoxesAndTheLockShowsThePlaceholder) {
    FixedMode();
    Focus(ui->widthEdit);
    // The empty saved width written into the box turns into "1" and is saved.
    EXPECT_EQ(ui->widthEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(ui->heightEdit->text(), kLocked);
    EXPECT_EQ(host.widthText, QStringLiteral("1"));
    // The height box shows the placeholder by now, but its saved text is still empty.
    EXPECT_EQ(host.heightText, QString());
    EXPECT_TRUE(DigitsOnly(ui->widthEdit));
    EXPECT_FALSE(DigitsOnly(ui->heightEdit));

    // The "8" replaces the selected "1", the "x" is refused and the zeros follow, which gives
    // "800".
    TypeInto(ui->widthEdit, "8x00");
    EXPECT_EQ(ui->widthEdit->text(), QStringLiteral("800"));
    EXPECT_EQ(host.widthText, QStringLiteral("800"));

    // The roles swap: the width box takes the placeholder, and the height box is filled from its
    // empty saved text, which turns into "1" as the width did.
    Focus(ui->heightEdit);
    EXPECT_EQ(ui->widthEdit->text(), kLocked);
    EXPECT_EQ(ui->heightEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(host.heightText, QStringLiteral("1"));
    EXPECT_FALSE(DigitsOnly(ui->widthEdit));
    EXPECT_TRUE(DigitsOnly(ui->heightEdit));
    EXPECT_EQ(host.widthText, QStringLiteral("800"));  // the placeholder is not saved

    // Clearing or a minus sign alone turns into "1", which is saved.
    TypeInto(ui->heightEdit, "-");
    EXPECT_EQ(ui->heightEdit->text(), QStringLiteral("1"));
    TypeInto(ui->heightEdit, "600");
    EXPECT_EQ(host.heightText, QStringLiteral("600"));

    ui->lockRatioCheck->setChecked(false);
    // With the lock off, one focus change fills both boxes from the saved texts, so the
    // placeholder gives way to 800.
    Focus(ui->widthEdit);
    EXPECT_EQ(ui->widthEdit->text(), QStringLiteral("800"));
    EXPECT_EQ(ui->heightEdit->text(), QStringLiteral("600"));
    EXPECT_TRUE(DigitsOnly(ui->widthEdit));
    EXPECT_TRUE(DigitsOnly(ui->heightEdit));
}

TEST_F(SizeWindowTest, SavedSizesSurviveAReopening) {
    FixedMode();
    TypeInto(ui->widthEdit, "640");
    Focus(ui->heightEdit);
    TypeInto(ui->heightEdit, "480");
    // Destroyed before the next Open, so the sizes can reach the new window through the host
    // alone.
    window.reset();

    Open();
    FixedMode();
    EXPECT_EQ(ui->widthEdit->text(), QString());
    EXPECT_EQ(ui->heightEdit->text(), QString());
    Focus(ui->widthEdit);
    EXPECT_EQ(ui->widthEdit->text(), QStringLiteral("640"));
    EXPECT_EQ(ui->heightEdit->text(), kLocked);
    ui->lockRatioCheck->setChecked(false);
    Focus(ui->heightEdit);
    EXPECT_EQ(ui->widthEdit->text(), QStringLiteral("640"));
    EXPECT_EQ(ui->heightEdit->text(), QStringLiteral("480"));
}

TEST_F(SizeWindowTest, FixedSizeWithAnEmptyBoxStopsBeforeTheFolderCheck) {
    // A file is chosen but the folder is cleared below, so two checks could stop the run, and the
    // message shows that the size check comes first.
    host.chosen = {"a.jpg"};
    FixedMode();
    ui->sizeFolderEdit->clear();
    ui->sizeConvertButton->click();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("宽度和高度不能为空！")});
}

TEST_F(SizeWindowTest, LockedWidthRunDerivesTheHeight) {
    WritePicture(TwoBands(1024, 768), pictures.file("a.jpg"), "jpg");
    WritePicture(TwoBands(7, 7), pictures.file("b.bmp"), "bmp");
    host.chosen = {"a.jpg", "b.bmp"};
    FixedMode();
    TypeInto(ui->widthEdit, "61");
    Run();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("图片尺寸转换完成！")});
    // The derived height is cut, not rounded: 768 * 61 / 1024 = 45.75 gives 45.
    EXPECT_EQ(DecodeOutput(out.file("a.jpg")).size(), QSize(61, 45));
    // For a square picture the derived side can come out one less than the given one: 7 x 7 at
    // width 61 gives 61 x 60.
    EXPECT_EQ(DecodeOutput(out.file("b.bmp")).size(), QSize(61, 60));
    EXPECT_EQ(host.scratchLeftovers(), QStringList());

    // The texts decide: the placeholder still derives after the lock is unticked.
    ui->lockRatioCheck->setChecked(false);
    // The width box has kept the focus, as click() and setChecked() do not move it. So this click
    // brings no focus change that would refill the height box, and the placeholder stays: 768 *
    // 800 / 1024 = 600.
    TypeInto(ui->widthEdit, "800");
    Run();
    EXPECT_EQ(DecodeOutput(out.file("a.jpg")).size(), QSize(800, 600));
}

TEST_F(SizeWindowTest, PercentageRunAndFailuresReported) {
    WritePicture(TwoBands(333, 201), pictures.file("Photo.PNG"), "png");
    pictures.write("bad.png", "not a picture");
    pictures.write("a.gif", test::RedGif());
    host.chosen = {"Photo.PNG", "bad.png", "a.gif"};
    // The lock is on from the start, so the height follows to 50.
    ui->widthPercentEdit->setText("50");
    bool barShown = false;
    dialogs.onMessage = [&](const platform::MessageRequest&) {
        // The bar counts finished files, failed ones too: it reaches 3 although bad.png gave no
        // output.
        barShown = ui->sizeProgressBar->isVisible() && ui->sizeProgressBar->value() == 3;
    };
    Run();
    EXPECT_EQ(Texts(),
              QStringList{QStringLiteral(
                  "图片尺寸转换完成！\n\n有 1 个文件未能完成：\nbad.png（无法读取图片）")});
    EXPECT_TRUE(barShown);
    EXPECT_FALSE(ui->sizeProgressBar->isVisible());
    // Halves are cut: 333 gives 166 and 201 gives 100. The name keeps its upper-case extension, as
    // PNG names are not changed.
    EXPECT_EQ(DecodeOutput(out.file("Photo.PNG")).size(), QSize(166, 100));
    // Half of 1 would be cut to 0, but a side does not go below 1 pixel. The GIF's output is a
    // JPEG.
    EXPECT_EQ(DecodeOutput(out.file("a.jpg")).size(), QSize(1, 1));
    EXPECT_FALSE(QFileInfo::exists(out.file("bad.png")));
    EXPECT_EQ(host.scratchLeftovers(), QStringList());
}

// Outputs of one run that share a name: a JPEG and a GIF both give base + ".jpg", two BMP
// files whose extensions differ in letter case both give base + ".bmp"; the earlier of each pair
// is named as replaced by the later, in the order they were written over. PNG names kept whole
// do not meet.
TEST_F(SizeWindowTest, SharedOutputsNameTheReplacedFiles) {
    WritePicture(TwoBands(40, 20), pictures.file("a.jpg"), "jpg");
    pictures.write("a.gif", test::RedGif());
    WritePicture(TwoBands(60, 20), pictures.file("b.BMP"), "bmp");
    WritePicture(TwoBands(80, 20), pictures.file("b.bmp"), "bmp");
    WritePicture(TwoBands(40, 40), pictures.file("p.png"), "png");
    WritePicture(TwoBands(20, 20), pictures.file("p.PNG"), "png");
    // a.jpg is written over by the fourth file and b.BMP by the sixth, so a.jpg is named first
    // although b.BMP was chosen before it.
    host.chosen = {"b.BMP", "a.jpg", "p.png", "a.gif", "p.PNG", "b.bmp"};
    ui->widthPercentEdit->setText("50");
    Run();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("图片尺寸转换完成！\n\n"
                                                  "有 2 个文件被后面的同名文件覆盖：\n"
                                                  "a.jpg 的 a.jpg 被 a.gif 覆盖\n"
                                                  "b.BMP 的 b.bmp 被 b.bmp 覆盖")});
    // Half of b.bmp's 80 x 20; b.BMP would have left 30 x 10. The widths of the other pictures
    // tell the sources apart in the same way.
    EXPECT_EQ(DecodeOutput(out.file("b.bmp")).size(), QSize(40, 10));
    EXPECT_EQ(DecodeOutput(out.file("a.jpg")).size(), QSize(1, 1)) << "the GIF's output stays";
    EXPECT_EQ(DecodeOutput(out.file("p.png")).size(), QSize(20, 20));
    EXPECT_EQ(DecodeOutput(out.file("p.PNG")).size(), QSize(10, 10));
}

TEST_F(SizeWindowTest, BrowsedFolderQuestionNamesTheSourcePictures) {
    WritePicture(TwoBands(10, 10), pictures.file("a.bmp"), "bmp");
    host.chosen = {"a.bmp"};
    dialogs.messageAnswers = {MessageAnswer::No};
    // The folder box is left as it opened, on the browsed folder, which is what brings the
    // question.
    ui->sizeConvertButton->click();
    ASSERT_EQ(dialogs.shownMessages.size(), 1u);
    EXPECT_EQ(dialogs.shownMessages[0].text,
              QStringLiteral("您正在原路径下操作，这将覆盖原图片，是否继续？"));
    EXPECT_EQ(DecodeOutput(pictures.file("a.bmp")).size(), QSize(10, 10));
}

// Names that differ only in letter case, resized in their own folder: each output replaces its
// own source under the source's name, as where such names are one file; the twin stays whole.
// Into another folder the outputs keep the names the routes give them.
TEST_F(SizeWindowTest, LetterCaseTwinsResizedInPlaceEachKeepTheirOwnPicture) {
    struct Twins {
        const char* lower;
        const char* upper;
        const char* format;
        const char* outputs;  // into an empty folder, in name order
    };
    // Into an empty folder the JPEG and BMP twins meet in one lower-case name, while the PNG twins
    // keep their names and give two files. "Z.PNG" stands first because upper case sorts before
    // lower case.
    const Twins cases[] = {
        {"X.jpg", "X.JPG", "jpg", "X.jpg"},
        {"Y.bmp", "Y.BMP", "bmp", "Y.bmp"},
        {"Z.png", "Z.PNG", "png", "Z.PNG Z.png"},
    };
    ui->widthPercentEdit->setText("50");
    for (const Twins& c : cases) {
        TestFolder folder;
        // The window stays open while the host's folder changes. That the question still comes
        // below shows that the output folder is compared with the host's present one.
        host.folder = folder.path();
        host.chosen = {c.upper, c.lower};
        WritePicture(TwoBands(300, 200), folder.file(c.lower), c.format);
        WritePicture(TwoBands(200, 100), folder.file(c.upper), c.format);
        dialogs.shownMessages.clear();
        dialogs.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Ok};
        ui->sizeFolderEdit->setText(folder.path());
        ui->sizeConvertButton->click();
        ASSERT_EQ(Texts().size(), 2) << c.lower;
        EXPECT_EQ(Texts()[1], QStringLiteral("图片尺寸转换完成！"));
        // Hidden files are listed too, so a temporary file left beside the twins would fail the
        // check.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{c.upper, c.lower}));
        // The lower-case twin started at 300 x 200 and the other at 200 x 100, so the halves show
        // that neither was written over by its twin.
        EXPECT_EQ(DecodeOutput(folder.file(c.lower)).size(), QSize(150, 100)) << c.lower;
        EXPECT_EQ(DecodeOutput(folder.file(c.upper)).size(), QSize(100, 50)) << c.upper;

        TestFolder empty;
        // The sources are now the halved pictures of the first run, so this second run is checked
        // by its file names and not by size.
        dialogs.shownMessages.clear();
        ui->sizeFolderEdit->setText(empty.path());
        ui->sizeConvertButton->click();
        EXPECT_EQ(QDir(empty.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  QString::fromUtf8(c.outputs).split(' '))
            << c.lower;
    }
    EXPECT_EQ(host.scratchLeftovers(), QStringList());
}

// The close box during a run asks whether to stop; No lets the run convert every file, and the
// window stays open.
TEST_F(SizeWindowTest, CloseBoxDuringARunAndNoFinishesTheRun) {
    const QStringList names{QStringLiteral("a.png"), QStringLiteral("b.bmp"),
                            QStringLiteral("c.png")};
    for (const QString& name : names) {
        WritePicture(TwoBands(10, 4), pictures.file(name),
                     QFileInfo(name).suffix().toLatin1().constData());
    }
    host.chosen = names;
    // Keeps the first outputs waiting until the hook below lets them go at the question; otherwise
    // three small files could be done before the close arrives.
    test::HeldOutputs held;
    dialogs.onMessage = [&](const platform::MessageRequest&) { held.release(); };
    dialogs.messageAnswers = {MessageAnswer::No, MessageAnswer::Ok};
    // Queued ahead of Run, which blocks, so the close box is clicked from within the run.
    QTimer::singleShot(0, window.get(), [&] { test::ClickCloseBox(window.get()); });
    Run();

    EXPECT_EQ(Texts(), QStringList({QStringLiteral("是否停止转换？"),
                                    QStringLiteral("图片尺寸转换完成！")}));
    for (const QString& name : names) {
        const QString output =
            name.endsWith(QStringLiteral(".bmp")) ? QStringLiteral("b.bmp") : name;
        // The window still stands at 100 percent, so complete outputs have the sources' size.
        EXPECT_EQ(DecodeOutput(out.file(output)).size(), QSize(10, 4)) << output.toStdString();
    }
    EXPECT_TRUE(window->isVisible()) << "No keeps the window open";
}

}  // namespace
}  // namespace conversion
