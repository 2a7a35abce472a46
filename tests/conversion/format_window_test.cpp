// The format window driven as a user would, with a BatchHost double.
#include "conversion/format_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "../support/text_fit.h"
#include "browser/completion_text.h"
#include "conversion/format_step.h"
#include "conversion_fixtures.h"
#include "converter/batch_order.h"
#include "support/scripted_dialogs.h"
#include "support/test_host.h"
#include "ui_format_window.h"

namespace conversion {
namespace {

using platform::MessageAnswer;
using test::DecodeOutput;
using test::Near;
using test::TwoBands;
using test::WritePicture;

// Drives the format window through its own widgets and checks what a user would find: box texts,
// messages and files on disk. SetUp points the host at a temporary folder and opens the window on
// it; a test then writes pictures there, lists their names in host.chosen and scripts the dialog
// answers. Run clicks the convert button and comes back when the conversion and its messages are
// over, so names and answers must be set before it. Results are read from dialogs.shownMessages
// and by decoding the outputs, whose differing sizes tell which source each came from.
class FormatWindowTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    // Holds a reference to dialogs, so it must be declared after it. Members die in reverse order:
    // the window goes first, while the host and the scripted dialogs still stand.
    platform::ScopedDialogs installed{dialogs};
    TestFolder pictures;
    TestFolder out;
    TestHost host;
    std::unique_ptr<FormatWindow> window;
    Ui::FormatWindow* ui = nullptr;

    // The folder must be set before Open, since the window shows the host's folder in its folder
    // box from the start.
    void SetUp() override {
        host.folder = pictures.path();
        Open();
    }
    // May be called again within a test, after a change to the host. The new window is built
    // before the assignment destroys the old one, and ui must be fetched anew because the old
    // pointer leads into the destroyed window.
    void Open() {
        window = std::make_unique<FormatWindow>(host, nullptr);
        ui = &window->form();
        window->show();
        // Keyboard focus is given to widgets of the active window, and show() alone does not
        // promise activation; the tests that call setFocus depend on this.
        QApplication::setActiveWindow(window.get());
    }
    // The folder box is disabled for typing, but setText still works on it, so a test can choose
    // an output folder without going through the browser. click() runs the whole conversion before
    // it returns.
    void Run(const QString& folder) {
        ui->formatFolderEdit->setText(folder);
        ui->formatConvertButton->click();
    }
    // Message texts in the order shown: an overwrite or stop question comes before the completion
    // message. The list grows over several runs unless the test clears shownMessages.
    QStringList Texts() const {
        QStringList texts;
        for (const auto& shown : dialogs.shownMessages) texts << shown.text;
        return texts;
    }
};

TEST_F(FormatWindowTest, OpensWithTheFormsValues) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("转换图片格式"));
    EXPECT_TRUE(ui->jpgRadio->isChecked());
    EXPECT_EQ(ui->qualitySlider->value(), 80);
    EXPECT_EQ(ui->qualityEdit->text(), QStringLiteral("80"));
    EXPECT_EQ(ui->qualityEdit->alignment(), Qt::AlignCenter);
    EXPECT_EQ(ui->formatFolderEdit->text(), pictures.path());
    // The box shows the folder but takes no typing; the browse button is the user's way to change
    // it.
    EXPECT_FALSE(ui->formatFolderEdit->isEnabled());
    EXPECT_EQ(ui->formatStatusLabel->text(),
              QStringLiteral("转换 已选文件 图片格式 (覆盖同名文件)"));
    EXPECT_FALSE(ui->formatProgressBar->isVisible());
    EXPECT_EQ(ui->formatProgressBar->geometry(), QRect(8, 184, 336, 24));
    EXPECT_EQ(ui->qualitySlider->parentWidget(), ui->settingsGroup);
    EXPECT_EQ(ui->qualitySlider->geometry(), QRect(161, 51, 120, 40));
    EXPECT_EQ(ui->qualitySlider->minimum(), 1);
    EXPECT_EQ(ui->qualitySlider->maximum(), 100);
    EXPECT_EQ(ui->qualitySlider->tickInterval(), 10);
    EXPECT_EQ(ui->qualitySlider->tickPosition(), QSlider::TicksBelow);

    // A second window is opened with this flag set, and its label says 未选 where the first said 已选.
    host.unchosen = true;
    Open();
    EXPECT_EQ(ui->formatStatusLabel->text(),
              QStringLiteral("转换 未选文件 图片格式 (覆盖同名文件)"));
}

TEST_F(FormatWindowTest, CaptionsAreSeenWhole) {
    EXPECT_EQ(TextsNotSeenWhole(*window), QStringList());
}

// setText goes past the filter on typed keys, so this covers text that typing could not produce in
// one step, such as an empty box or "-3". The typing filter has its own test below.
TEST_F(FormatWindowTest, QualityBoxKeepsItsTextInRangeAndTheSliderFollows) {
    struct Case {
        QString typed;
        QString text;
        int slider;
    };
    // Below 1 or empty becomes "1" and above 100 becomes "100", while text in range stays exactly
    // as entered: "080" keeps its zero and still sets the slider to 80. Full-width digits count as
    // digits, so "９０" stays and gives 90, and "１５０" is read as 150 and replaced by "100".
    const Case cases[] = {
        {"0", "1", 1},      {"-3", "1", 1},   {"", "1", 1},         {"250", "100", 100},
        {"080", "080", 80}, {"55", "55", 55}, {"９０", "９０", 90}, {"１５０", "100", 100},
    };
    for (const Case& c : cases) {
        ui->qualityEdit->setText(c.typed);
        EXPECT_EQ(ui->qualityEdit->text(), c.text) << c.typed.toStdString();
        EXPECT_EQ(ui->qualitySlider->value(), c.slider) << c.typed.toStdString();
    }
}

TEST_F(FormatWindowTest, TypingTakesOnlyDigitsAndMinus) {
    ui->qualityEdit->clear();  // becomes "1"
    ui->qualityEdit->setFocus();
    // With the text selected, the first accepted digit replaces the "1". The "a" is dropped, "4"
    // takes the place of the selection, "b" is dropped, "5" makes "45" and the dot is dropped.
    // Without the selection the digits would join the "1" and run into the limit of 100.
    ui->qualityEdit->selectAll();
    QTest::keyClicks(ui->qualityEdit, "a4b5.");
    EXPECT_EQ(ui->qualityEdit->text(), QStringLiteral("45"));
    EXPECT_EQ(ui->qualitySlider->value(), 45);
}

TEST_F(FormatWindowTest, SliderKeysStepByTenAndTwentyAndTheBoxFollows) {
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    // Arrow keys move by 10 and page keys by 20, held to the range 1 to 100: from 95 a step right
    // would be 105 and stops at 100, and from 5 a page down would be -15 and stops at 1. A key
    // pressed at a limit changes nothing.
    const Case cases[] = {
        {80, Qt::Key_Right, 90},    {80, Qt::Key_Left, 70},    {80, Qt::Key_PageUp, 100},
        {80, Qt::Key_PageDown, 60}, {100, Qt::Key_Right, 100}, {1, Qt::Key_Left, 1},
        {95, Qt::Key_Right, 100},   {5, Qt::Key_PageDown, 1},
    };
    ui->qualitySlider->setFocus();
    for (const Case& c : cases) {
        // The start value goes in through the box and the key goes to the slider, so each case
        // checks the link in both directions.
        ui->qualityEdit->setText(QString::number(c.from));
        QTest::keyClick(ui->qualitySlider, c.key);
        EXPECT_EQ(ui->qualitySlider->value(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(ui->qualityEdit->text(), QString::number(c.to)) << c.from << " key " << c.key;
    }
}

TEST_F(FormatWindowTest, OtherFormatsGreyOutTheQualityAndJpgRestoresIt) {
    // A value other than the opening 80, so that the last checks can tell a kept quality from a
    // reset one.
    ui->qualityEdit->setText("35");
    for (QRadioButton* radio : {ui->pngRadio, ui->bmpRadio, ui->tifRadio}) {
        QTest::mouseClick(radio, Qt::LeftButton);
        EXPECT_TRUE(radio->isChecked());
        EXPECT_FALSE(ui->qualitySlider->isEnabled());
        EXPECT_FALSE(ui->qualityEdit->isEnabled());
    }
    QTest::mouseClick(ui->jpgRadio, Qt::LeftButton);
    EXPECT_TRUE(ui->qualitySlider->isEnabled());
    EXPECT_TRUE(ui->qualityEdit->isEnabled());
    EXPECT_EQ(ui->qualitySlider->value(), 35);
    EXPECT_EQ(ui->qualityEdit->text(), QStringLiteral("35"));
}

TEST_F(FormatWindowTest, BrowserResultGoesIntoTheFolderBoxAsItComes) {
    // One answer for two clicks: the second click finds the script used up, which counts as a
    // cancelled browser and yields an empty path. The window writes that path into the box too, so
    // cancelling clears the folder.
    dialogs.folderAnswers = {out.path()};
    ui->formatBrowseButton->click();
    EXPECT_EQ(ui->formatFolderEdit->text(), out.path());
    ui->formatBrowseButton->click();  // cancelled
    EXPECT_EQ(ui->formatFolderEdit->text(), QString());
    EXPECT_EQ(dialogs.browserTitles, QStringList(2, QStringLiteral("选择要保存的文件夹")));
    // No files are chosen here either, yet the message is about the folder: the folder check comes
    // before the check for targets.
    ui->formatConvertButton->click();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("文件夹目录不能为空！")});
}

TEST_F(FormatWindowTest, RunConvertsEveryTargetAndTheLaterSameOutputWins) {
    WritePicture(TwoBands(20, 10, Qt::red, Qt::red), pictures.file("a.jpg"), "jpg");
    WritePicture(TwoBands(30, 12, Qt::green, Qt::green), pictures.file("a.png"), "png");
    // A picture with no extension: it is recognised by its content, and its output gets ".tif"
    // added to the whole name.
    WritePicture(TwoBands(8, 8), pictures.file("scan"), "png");
    host.chosen = {"a.jpg", "a.png", "scan"};
    QTest::mouseClick(ui->tifRadio, Qt::LeftButton);
    bool barShown = false;
    // The hook runs while the message is up. That is the moment to look at the bar, because it is
    // hidden again by the time Run returns.
    dialogs.onMessage = [&](const platform::MessageRequest&) {
        barShown = ui->formatProgressBar->isVisible() && !ui->formatStatusLabel->isVisible() &&
                   ui->formatProgressBar->value() == 3 && ui->formatProgressBar->maximum() == 3;
    };
    Run(out.path());
    // Both write a.tif: the message says that a.jpg's was written over, not that both are done.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("图片格式转换完成！\n\n"
                                                  "有 1 个文件被后面的同名文件覆盖：\n"
                                                  "a.jpg 的 a.tif 被 a.png 覆盖")});
    EXPECT_TRUE(barShown);
    EXPECT_FALSE(ui->formatProgressBar->isVisible());
    EXPECT_TRUE(ui->formatStatusLabel->isVisible());
    const QImage a = DecodeOutput(out.file("a.tif"));
    // The size tells the sources apart: a.jpg is 20 x 10 and a.png 30 x 12, so 30 x 12 means that
    // the later file's output stayed.
    ASSERT_EQ(a.size(), QSize(30, 12));
    EXPECT_TRUE(Near(a.pixel(3, 3), qRgb(0, 255, 0)));
    EXPECT_EQ(DecodeOutput(out.file("scan.tif")).size(), QSize(8, 8));
}

// Outputs that share a name within one run: each earlier file is named as replaced by the next
// file that writes its output; a later file that fails replaces nothing, and a failed file is
// named only among the failures.
TEST_F(FormatWindowTest, SharedOutputsNameTheReplacedFiles) {
    // Each readable picture has its own width, from 10 for c.jpg to 15 for f.png, so the width of
    // an output names its source.
    WritePicture(TwoBands(10, 10), pictures.file("c.jpg"), "jpg");
    WritePicture(TwoBands(11, 10), pictures.file("c.bmp"), "bmp");
    WritePicture(TwoBands(12, 10), pictures.file("c.png"), "png");
    WritePicture(TwoBands(13, 10), pictures.file("d.png"), "png");
    pictures.write("d.jpg", "not a picture");
    pictures.write("e.bmp", "not a picture");
    WritePicture(TwoBands(14, 10), pictures.file("e.png"), "png");
    WritePicture(TwoBands(15, 10), pictures.file("f.png"), "png");
    // The order makes the cases. c.jpg, c.bmp and c.png write c.tif in turn; d.jpg fails after
    // d.png has written d.tif; e.bmp fails before e.png writes e.tif; f.png shares its output with
    // no one.
    host.chosen = {"c.jpg", "d.png", "c.bmp", "e.bmp", "d.jpg", "e.png", "c.png", "f.png"};
    QTest::mouseClick(ui->tifRadio, Qt::LeftButton);
    Run(out.path());
    // A replaced file is paired with the next writer, not the final one: c.jpg goes with c.bmp
    // although c.png wins in the end. Failures stand in the order chosen, e.bmp before d.jpg.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("图片格式转换完成！\n\n"
                                                  "有 2 个文件未能完成：\n"
                                                  "e.bmp（无法读取图片）\n"
                                                  "d.jpg（无法读取图片）\n\n"
                                                  "有 2 个文件被后面的同名文件覆盖：\n"
                                                  "c.jpg 的 c.tif 被 c.bmp 覆盖\n"
                                                  "c.bmp 的 c.tif 被 c.png 覆盖")});
    EXPECT_EQ(DecodeOutput(out.file("c.tif")).width(), 12) << "c.png's output stays";
    EXPECT_EQ(DecodeOutput(out.file("d.tif")).width(), 13) << "the failed d.jpg left it";
    EXPECT_EQ(DecodeOutput(out.file("e.tif")).width(), 14);
}

// Into the browsed folder an output may land on a target not converted yet: that target's own
// picture is named as replaced; a file converted onto itself and then written over is named by
// itself.
TEST_F(FormatWindowTest, InTheBrowsedFolderReplacedTargetsAreNamed) {
    WritePicture(TwoBands(40, 10, Qt::red, Qt::red), pictures.file("a.jpg"), "jpg");
    WritePicture(TwoBands(50, 10, Qt::green, Qt::green), pictures.file("a.png"), "png");
    WritePicture(TwoBands(60, 10, Qt::blue, Qt::blue), pictures.file("b.png"), "png");
    WritePicture(TwoBands(70, 10, Qt::red, Qt::red), pictures.file("b.jpg"), "jpg");
    // a.png writes a.jpg before a.jpg has its turn, so a.jpg then re-encodes a.png's picture and
    // its own is gone. b.jpg goes the other way: it is converted onto itself first, and b.png
    // writes over the result.
    host.chosen = {"a.png", "a.jpg", "b.jpg", "b.png"};
    // Yes answers the question about working in the browsed folder, Ok the completion message.
    // Without the Yes the run would not start.
    dialogs.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Ok};
    Run(pictures.path());
    ASSERT_EQ(Texts().size(), 2);
    // Where the lost file is the target itself, the line gives just its name, not the "source 的
    // output" form used for another output folder.
    EXPECT_EQ(Texts()[1], QStringLiteral("图片格式转换完成！\n\n"
                                         "有 2 个文件被后面的同名文件覆盖：\n"
                                         "a.jpg 被 a.png 覆盖\n"
                                         "b.jpg 被 b.png 覆盖"));
    EXPECT_EQ(DecodeOutput(pictures.file("a.jpg")).width(), 50) << "a.png's picture, re-encoded";
    EXPECT_EQ(DecodeOutput(pictures.file("b.jpg")).width(), 60);
}

TEST_F(FormatWindowTest, JpegRunUsesTheSlidersQuality) {
    QImage noisy(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        // Neighbouring pixels differ strongly, which makes the JPEG size depend on the quality; a
        // flat picture would come out about as small at 100 as at 5. The remainders keep channels
        // within 0 to 255: at x = 10, y = 3 the red is 370 % 256 = 114.
        for (int x = 0; x < 64; ++x)
            noisy.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, x * y % 256));
    }
    WritePicture(noisy, pictures.file("n.png"), "png");
    host.chosen = {"n.png"};
    ui->qualityEdit->setText("5");
    Run(out.path());
    // Must be read before the second run, which writes over the same n.jpg.
    const qint64 low = QFileInfo(out.file("n.jpg")).size();
    ui->qualityEdit->setText("100");
    Run(out.path());
    const qint64 high = QFileInfo(out.file("n.jpg")).size();
    // size() is 0 for a missing file, and then the comparison below would pass for whatever the
    // second run wrote; this check rules that out.
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 2 * low);
}

TEST_F(FormatWindowTest, BrowsedFolderAsksFirstAndNoConvertsNothing) {
    WritePicture(TwoBands(4, 4), pictures.file("a.png"), "png");
    host.chosen = {"a.png"};
    dialogs.messageAnswers = {MessageAnswer::No};
    Run(pictures.path());
    // A single message means that No ended the matter at the question, with no completion message
    // after it.
    ASSERT_EQ(dialogs.shownMessages.size(), 1u);
    EXPECT_EQ(dialogs.shownMessages[0].text,
              QStringLiteral("您正在原路径下操作，这将覆盖同名文件，是否继续？"));
    EXPECT_FALSE(QFileInfo::exists(pictures.file("a.jpg")));

    dialogs.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Ok};
    Run(pictures.path());
    EXPECT_EQ(DecodeOutput(pictures.file("a.jpg")).size(), QSize(4, 4));
}

TEST_F(FormatWindowTest, NoTargetsStopsBeforeTheProgressBar) {
    bool barShown = false;
    // Looked at while the message is up, since the bar is hidden after a run in either case and a
    // later look would prove nothing.
    dialogs.onMessage = [&](const platform::MessageRequest&) {
        barShown = ui->formatProgressBar->isVisible();
    };
    Run(out.path());
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("没有要转换的文件！")});
    EXPECT_FALSE(barShown);
}

TEST_F(FormatWindowTest, FailedFilesAreNamedBelowTheCompletion) {
    WritePicture(TwoBands(4, 4), pictures.file("good.png"), "png");
    pictures.write("bad.jpg", "not a picture");
    // Two kinds of failure around a good file: bad.jpg exists but does not decode, and gone.bmp
    // was never written. Each gets its own reason, and good.png between them is still converted.
    host.chosen = {"bad.jpg", "good.png", "gone.bmp"};
    Run(out.path());
    ASSERT_EQ(dialogs.shownMessages.size(), 1u);
    EXPECT_EQ(dialogs.shownMessages[0].text,
              QStringLiteral("图片格式转换完成！\n\n有 2 个文件未能完成："
                             "\nbad.jpg（无法读取图片）\ngone.bmp（文件不存在）"));
    EXPECT_TRUE(QFileInfo::exists(out.file("good.jpg")));
    EXPECT_FALSE(QFileInfo::exists(out.file("bad.jpg")));
}

// Files are converted several at once, with the folder one-at-a-time conversion leaves: in the
// browsed folder itself, a.png's output a.jpg is then converted onto itself, and b.gif and b.png
// share the output b.jpg, of which b.png's wins.
TEST_F(FormatWindowTest, SeveralFilesAtOnceLeaveTheFolderOfOneAtATime) {
    TestFolder alone;
    const QStringList names = {"a.png", "a.jpg", "p1.png", "b.gif", "p2.png", "b.png", "p3.png"};
    int side = 10;
    // Both folders get the same pictures: side starts again at 10 for each and grows by 17 per
    // file, so a.png is 10 x 13, a.jpg 27 x 30 and so on to p3.png at 112 x 115. A swapped or lost
    // output would therefore show.
    for (const TestFolder* folder : {&pictures, &alone}) {
        side = 10;
        for (const QString& name : names) {
            // Qt reads GIF but does not write it, so b.gif holds PNG data under its name.
            const QString format = name.endsWith(".jpg") ? "jpg" : "png";
            WritePicture(TwoBands(side, side + 3), folder->file(name), format.toLatin1());
            side += 17;
        }
    }
    // The window's opening choice, JPG at quality 80. The two must agree, or the byte comparison
    // at the end would fail.
    const FormatSettings settings{OutputFormat::Jpg, 80};
    // The reference result: each call ends before the next begins, in the order the window is
    // given the names, so a.jpg is read after a.png's output has replaced it.
    for (const QString& name : names) {
        ConvertFormatOne(alone.file(name), alone.file(FormatOutputName(name, OutputFormat::Jpg)),
                         settings);
    }
    host.chosen = names;
    dialogs.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Ok};
    Run(pictures.path());
    const QStringList files = QDir(alone.path()).entryList(QDir::Files, QDir::Name);
    // The names are compared first, so an output that is extra or lacking in the run's folder is
    // caught before the loop, which goes by the reference folder's list.
    EXPECT_EQ(QDir(pictures.path()).entryList(QDir::Files, QDir::Name), files);
    for (const QString& file : files) {
        QFile one(alone.file(file)), many(pictures.file(file));
        ASSERT_TRUE(one.open(QIODevice::ReadOnly) && many.open(QIODevice::ReadOnly));
        EXPECT_TRUE(one.readAll() == many.readAll()) << file.toStdString();
    }
}

// Names that differ only in letter case, converted in their own folder: each output replaces its
// own source under the source's name, as where such names are one file; the twin stays whole.
// Into another folder the outputs keep their lower-case extension, and the later one wins.
TEST_F(FormatWindowTest, LetterCaseTwinsConvertedInPlaceEachKeepTheirOwnPicture) {
    TestFolder disk;
    const QString folder = disk.mkdir("pics");
    // A second path to the same folder, for the pass in which the output path differs in text from
    // the browsed one.
    ASSERT_TRUE(QFile::link(folder, disk.file("alias")));
    host.folder = folder;
    Open();
    host.chosen = {"X.JPG", "X.jpg"};
    QTest::mouseClick(ui->jpgRadio, Qt::LeftButton);
    // The output folder as the browsed folder's own path, and through a link to it.
    for (const QString& output : {folder, disk.file("alias")}) {
        // Written afresh for each pass, because the run before has re-encoded both files. Size and
        // colour differ, so a mix-up of the twins shows in either.
        WritePicture(TwoBands(300, 200, Qt::red, Qt::red), folder + "/X.jpg", "jpg");
        WritePicture(TwoBands(200, 100, Qt::green, Qt::green), folder + "/X.JPG", "jpg");
        dialogs.shownMessages.clear();
        dialogs.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Ok};
        Run(output);
        // Two messages in both passes: the overwrite question comes through the link as well, so
        // the window knows the folder itself and not just the spelling of its path.
        ASSERT_EQ(Texts().size(), 2) << output.toStdString();
        EXPECT_EQ(Texts()[1], QStringLiteral("图片格式转换完成！"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{"X.JPG", "X.jpg"}));
        const QImage lower = DecodeOutput(folder + "/X.jpg");
        ASSERT_EQ(lower.size(), QSize(300, 200)) << output.toStdString();
        EXPECT_TRUE(Near(lower.pixel(150, 100), qRgb(255, 0, 0)));
        const QImage upper = DecodeOutput(folder + "/X.JPG");
        ASSERT_EQ(upper.size(), QSize(200, 100)) << output.toStdString();
        EXPECT_TRUE(Near(upper.pixel(100, 50), qRgb(0, 255, 0)));
    }

    dialogs.shownMessages.clear();
    Run(out.path());
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("图片格式转换完成！\n\n"
                                                  "有 1 个文件被后面的同名文件覆盖：\n"
                                                  "X.JPG 的 X.jpg 被 X.jpg 覆盖")});
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"X.jpg"});
    EXPECT_EQ(DecodeOutput(out.file("X.jpg")).size(), QSize(300, 200));
}

// Esc during a run asks whether to stop; Yes lets the files in flight finish whole, starts no
// more, and the completion message names the files not converted.
TEST_F(FormatWindowTest, EscDuringARunAndYesStopsAfterTheFilesInFlight) {
    const int workers = varnel::DefaultWorkerCount();
    // At most `workers` files are in flight while the first are held, so the last three cannot
    // have started: with 4 workers there are 7 files, and p4 to p6 are still waiting.
    const int n = workers + 3;
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("p%1.png").arg(i);
        WritePicture(TwoBands(8, 6), pictures.file(name), "png");
        host.chosen << name;
    }
    // Must stand before Run, so that the first outputs wait at their creation and the run cannot
    // end before Esc arrives.
    test::HeldOutputs held;
    dialogs.onMessage = [&](const platform::MessageRequest&) { held.release(); };
    dialogs.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Ok};
    // Queued before Run, which blocks until the end; the timer therefore fires from the events
    // handled during the run.
    QTimer::singleShot(0, window.get(), [&] { QTest::keyClick(window.get(), Qt::Key_Escape); });
    Run(out.path());

    ASSERT_EQ(dialogs.shownMessages.size(), 2u) << Texts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.shownMessages[0].text, QStringLiteral("是否停止转换？"));
    EXPECT_EQ(dialogs.shownMessages[0].buttons, platform::MessageButtons::YesNo);
    QList<NamedFailure> notConverted;
    QStringList written;
    // How many of the first files had started when the stop came depends on timing, so the
    // expected failures are gathered from what is on disk. Just p0 and the files from index
    // `workers` on have a fixed outcome.
    for (int i = 0; i < n; ++i) {
        const QString output = QStringLiteral("p%1.jpg").arg(i);
        if (QFileInfo::exists(out.file(output))) {
            written << output;
            EXPECT_EQ(DecodeOutput(out.file(output)).size(), QSize(8, 6)) << output.toStdString();
        } else {
            notConverted.append({host.chosen[i], QStringLiteral("未转换")});
        }
    }
    EXPECT_TRUE(written.contains(QStringLiteral("p0.jpg"))) << "the file in flight finishes";
    for (int i = workers; i < n; ++i) {
        EXPECT_FALSE(written.contains(QStringLiteral("p%1.jpg").arg(i)))
            << "started after the stop";
    }
    EXPECT_EQ(dialogs.shownMessages[1].text,
              CompletionText(QStringLiteral("图片格式转换完成！"), notConverted));
    QStringList onDisk = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    // Both lists are sorted as text, since written is in number order, where p2 comes before p10,
    // and a text sort puts p10 first.
    onDisk.sort();
    written.sort();
    EXPECT_EQ(onDisk, written) << "nothing half-written is left";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(ui->formatProgressBar->isVisible());
}

}  // namespace
}  // namespace conversion
