// The program's start-up settings: Qt's own texts in Chinese whatever the
// user's locale, and the names the desktop knows the program by.
#include "app/program_set_up.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>

#include "../support/qt_print.h"
#include "platform/qt_boxes.h"

namespace {

// Strips keyboard shortcuts in both styles, so "取消(&C)" becomes "取消" and "&OK" becomes "OK". The
// texts are sorted because button order varies with the desktop style.
QStringList VisibleTexts(const QList<QAbstractButton*>& buttons) {
    QStringList texts;
    for (const QAbstractButton* button : buttons) {
        QString text = button->text();
        texts << text.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(u'&');
    }
    texts.sort();
    return texts;
}

TEST(ProgramSetUp, QtTextsAreChineseInAnEnglishLocale) {
    const QLocale before;
    // English is set first, so Chinese texts below can only come from the set-up object and not
    // from the tester's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        // The inner block ends this object's life before the last check, which expects Qt's
        // English text again.
        const ProgramSetUp setUp;
        ASSERT_TRUE(setUp.qtTextsInChinese())
            << "Qt's translations are missing (scripts/setup installs them)";
        EXPECT_EQ(QApplication::applicationName(), "varnel");
        const auto box = platform::CreateMessageBox(
            nullptr, {"确定退出程序吗？", "关闭窗口", platform::MessageButtons::OkCancel});
        // Sorting goes by character code, which puts 取消 before 确定 whatever their order in the box.
        EXPECT_EQ(VisibleTexts(box->buttons()), QStringList({"取消", "确定"}));
        const auto question =
            platform::CreateMessageBox(nullptr, {"?", "信息：", platform::MessageButtons::YesNo});
        EXPECT_EQ(VisibleTexts(question->buttons()), QStringList({"否", "是"}));
        const auto browser = platform::CreateFolderBrowser(nullptr, "选择图片所在的文件夹", "/");
        // Qt's own dialog is the one that carries Qt's translated labels, so the desktop's dialog
        // is ruled out.
        browser->setOption(QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(browser->labelText(QFileDialog::LookIn), "查找范围：");
    }
    const auto box =
        platform::CreateMessageBox(nullptr, {"?", "信息：", platform::MessageButtons::Ok});
    EXPECT_EQ(VisibleTexts(box->buttons()), QStringList({"OK"})) << "only while set up";
    QLocale::setDefault(before);
}

}  // namespace
