// The real message box and folder browser, built but not shown: their texts
// in Chinese and where the browser opens.
#include "platform/qt_boxes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "platform/qt_translations.h"

namespace {

using platform::MessageButtons;

// A button's text without its keyboard mnemonic ("&Yes", "是(&Y)").
QString Visible(QString text) {
    // The parenthesised form must go first: once the ampersand is removed, "是(Y)" would no longer
    // match and the letter would stay in the text.
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return text.remove(u'&');
}

// Sorted because QMessageBox orders its buttons by the platform's convention, which these tests
// should not depend on.
QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) texts << Visible(button->text());
    texts.sort();
    return texts;
}

class QtBoxesTest : public ::testing::Test {
  protected:
    // The catalogue is chosen by name, not by the user's language.
    QLocale before_ = QLocale();
    // The default locale is process-wide. before_ was filled when the fixture was constructed,
    // ahead of this call, so TearDown can put the earlier locale back for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(before_); }
};

TEST_F(QtBoxesTest, StandardButtonsReadInChinese) {
    platform::QtTranslations chinese;
    // Stops here with the likely cause when the catalogue is absent, instead of reporting every
    // button text as a mismatch.
    ASSERT_TRUE(chinese.loaded()) << "Qt's translations are missing (scripts/setup installs them)";
    const struct {
        MessageButtons buttons;
        QStringList texts;  // sorted
    } cases[] = {
        {MessageButtons::Ok, {"确定"}},
        {MessageButtons::OkCancel, {"取消", "确定"}},
        {MessageButtons::YesNo, {"否", "是"}},
    };
    for (const auto& c : cases) {
        QStringList expected = c.texts;
        // Sorted by the same rule as ButtonTexts, so the order in which the table lists the texts
        // does not matter.
        expected.sort();
        // The fields are text, caption and buttons, in that order; the icon is left at its
        // default.
        const auto box = platform::CreateMessageBox(nullptr, {"问题", "信息：", c.buttons});
        EXPECT_EQ(ButtonTexts(*box), expected);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    }
}

TEST_F(QtBoxesTest, FolderBrowserReadsInChinese) {
    platform::QtTranslations chinese;
    ASSERT_TRUE(chinese.loaded()) << "Qt's translations are missing (scripts/setup installs them)";
    TestFolder start;
    const auto browser = platform::CreateFolderBrowser(nullptr, "选择要保存的文件夹", start.path());
    browser->setOption(QFileDialog::DontUseNativeDialog);  // Qt's own widgets, as offscreen
    EXPECT_EQ(browser->windowTitle(), "选择要保存的文件夹");
    EXPECT_EQ(Visible(browser->labelText(QFileDialog::LookIn)), "查找范围：");
    // In directory mode Qt asks for a directory where it would otherwise ask for a file name, and
    // the accept button reads as choose instead of open, so these texts also depend on the
    // browser's file mode.
    EXPECT_EQ(Visible(browser->labelText(QFileDialog::FileName)), "目录：");
    EXPECT_EQ(Visible(browser->labelText(QFileDialog::Accept)), "选择");
    EXPECT_EQ(Visible(browser->labelText(QFileDialog::Reject)), "取消");
}

// The counterpart of the tests above: no QtTranslations object exists here, so Qt's built-in
// English must show. When run after them in one process, it also requires that a destroyed
// QtTranslations leaves no translator installed.
TEST_F(QtBoxesTest, WithoutTheCatalogueQtSpeaksEnglish) {
    const auto box = platform::CreateMessageBox(nullptr, {"问题", "信息：", MessageButtons::YesNo});
    EXPECT_EQ(ButtonTexts(*box), QStringList({"No", "Yes"}));
}

// A short text under its caption: the box is wide enough for a window manager's title bar to
// show the whole caption beside its icon and buttons; a long text still widens the box.
TEST_F(QtBoxesTest, BoxesAreWideEnoughForTheirWholeCaption) {
    platform::QtTranslations chinese;
    const struct {
        const char* text;
        const char* caption;
        MessageButtons buttons;
        // Varied because an icon takes up width of its own; the cases without one must reach the
        // required width through text and caption alone.
        bool icon;
    } cases[] = {
        {"目录不存在！", "目录不存在", MessageButtons::Ok, true},
        {"确定取消选择吗？", "取消选择", MessageButtons::YesNo, true},
        {"确定退出程序吗？", "关闭窗口", MessageButtons::OkCancel, true},
        {"没有要转换的文件！", "信息：", MessageButtons::Ok, false},
        {"否", "一个比文字长得多的标题，窗口要为它留出地方", MessageButtons::YesNo, false},
        {"一段很长的文字：您正在原路径下操作，这将覆盖同名文件，是否继续？", "提示信息",
         MessageButtons::YesNo, false},
    };
    for (const auto& c : cases) {
        const auto box = platform::CreateMessageBox(
            nullptr, {c.text, c.caption, c.buttons,
                      c.icon ? platform::MessageIcon::Exclamation : platform::MessageIcon::None});
        // QMessageBox settles its final size when it is shown, so the width is read between show
        // and hide.
        box->show();
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The window manager draws the caption in a font of its own choosing, so the bold
        // application font serves as the estimate. A caption measuring 56 pixels needs a box at
        // least 56 pixels plus the allowance wide.
        const int caption = QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(c.caption));
        EXPECT_GE(box->width(), caption + platform::kTitleBarAllowance) << c.caption;
        // The whole text measured on a single line, so a long message has to widen the box even
        // when its caption is short.
        EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(c.text)) << c.text;
        box->hide();
    }
    // Guards the constant itself: four items of 24 pixels need at least 96.
    EXPECT_GE(platform::kTitleBarAllowance, 4 * 24) << "an icon and three buttons";
}

// Covers the choice of start folder and the browser's setup. A remembered folder is used only if
// it exists: the path "gone" is never created, so it falls back to home just as an empty one does.
TEST(FolderBrowser, OpensInTheBrowsedFolderElseHome) {
    TestFolder browsed;
    const QString home = QDir::homePath();
    const struct {
        QString browsedFolder;
        QString start;
    } cases[] = {
        {"", home},
        {browsed.path(), browsed.path()},
        {browsed.file("gone"), home},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        // The browsed folder is state shared by the whole process, and FolderBrowserStart reads
        // it, so it has to be set before each query.
        platform::SetBrowsedFolder(c.browsedFolder);
        EXPECT_EQ(platform::FolderBrowserStart(), c.start) << c.browsedFolder.toStdString();
        const auto browser = platform::CreateFolderBrowser(nullptr, "标题", c.start);
        EXPECT_EQ(browser->directory().absolutePath(), c.start);
        EXPECT_EQ(browser->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(browser->testOption(QFileDialog::ShowDirsOnly));
    }
    // Clears the shared folder again; the temporary one does not outlive this test, and later
    // tests should start with nothing remembered.
    platform::SetBrowsedFolder(QString());
}

}  // namespace
