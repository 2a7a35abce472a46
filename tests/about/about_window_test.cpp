/*
 * Checks the about window and the entries that open links, using real Qt widgets but recorders in
 * place of program start and clipboard. A left release on a link label ends in one recorded
 * browser start, one recorded clipboard text and a notice window. BROWSER names a file made for
 * the test, so the program started is known. The environment and the open notice outlive a test
 * object, so the fixture resets both around its tests.
 */
#include "about/about_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "about/about_entry.h"
#include "about/app_icon.h"
#include "about/link_notice_window.h"
#include "platform/clipboard.h"
#include "platform/program_start.h"
#include "platform/window_frame.h"
#include "support/scripted_services.h"
#include "support/test_host.h"

namespace about {
namespace {

// Leaves no notice behind. Closing only schedules the deletion, and no event loop runs between
// tests, so the deferred delete events are delivered by hand; the null receiver covers every
// object.
void CloseNotice() {
    if (LinkNoticeWindow* notice = OpenLinkNotice()) notice->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Members are built from top to bottom and destroyed in reverse: each recorder exists before the
// scoped object that installs it and outlives it, and savedBrowser is read before SetUp changes
// the variable.
class AboutTest : public ::testing::Test {
  protected:
    TestFolder folder;
    QString browser = folder.write(QStringLiteral("browser"));
    QByteArray savedBrowser = qgetenv("BROWSER");
    platform::RecordingProgramStarter starter;
    platform::ScopedProgramStarter startInstalled{starter};
    platform::RecordingClipboard clipboard;
    platform::ScopedClipboard clipboardInstalled{clipboard};
    TestHost host;

    void SetUp() override {
        CloseNotice();
        qputenv("BROWSER", browser.toLocal8Bit());
        host.window.setGeometry(200, 100, 1092, 766);
        host.window.show();
    }
    void TearDown() override {
        qputenv("BROWSER", savedBrowser);
        CloseNotice();
    }
    // The one argument of each browser start.
    QStringList startedWith() const {
        // Joining with a bar keeps one entry per start: a start with two arguments would read as
        // a|b and fail the comparison instead of passing for two starts.
        QStringList arguments;
        for (const auto& [program, args] : starter.started) {
            EXPECT_EQ(program, browser);
            arguments += args.join(u'|');
        }
        return arguments;
    }
};

TEST_F(AboutTest, FormMatchesTheLayout) {
    AboutWindow window(&host.window);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("关于Varnel图片批量处理工具"));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());  // fixed border
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    // An empty text means a label's text is not compared; a button's text is compared in any case.
    struct Control {
        const char* name;
        const char* group;  // the group box holding it, nullptr: the window
        QRect geometry;
        QString text;
    };
    // Geometry is relative to the parent: productNameLabel at (72, 24) inside productGroup at (8,
    // 2) lies at (80, 26) in the window.
    const Control controls[] = {
        {"productGroup", nullptr, {8, 2, 380, 158}, {}},
        {"noteGroup", nullptr, {8, 166, 380, 88}, {}},
        {"productNameLabel", "productGroup", {72, 24, 224, 22}, "软件名称：Varnel图片批量处理工具"},
        {"makerLabel", "productGroup", {72, 72, 184, 22}, "软件开发：Varnel软件工作室"},
        {"siteCaptionLabel", "productGroup", {72, 96, 56, 22}, "网站地址："},
        {"siteLabel", "productGroup", {133, 96, 219, 22}, "www.varnel.example"},
        {"emailCaptionLabel", "productGroup", {72, 120, 56, 22}, "电子邮箱："},
        {"emailLabel", "productGroup", {134, 120, 194, 22}, "support@varnel.example"},
        {"freeNoteLabel", "noteGroup", {16, 20, 348, 52}, {}},
        {"aboutCloseButton", nullptr, {148, 269, 100, 24}, "关闭"},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.geometry);
        // findChild searches all levels, so finding a control does not prove where it sits; its
        // direct parent is checked as well.
        EXPECT_EQ(control->parentWidget()->objectName(),
                  c.group ? QString::fromLatin1(c.group) : QStringLiteral("AboutWindow"));
        if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_FALSE(label->autoFillBackground());  // drawn on the window's background
            if (!c.text.isEmpty()) {
                EXPECT_EQ(label->text(), c.text);
            }
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
}

TEST_F(AboutTest, OuterSizeIsFixedWhateverTheFrame) {
    AboutWindow window(&host.window);
    window.show();
    // What the window system adds on both sides together; isEmpty() holds as soon as either width
    // or height is zero.
    const QSize frame = window.frameGeometry().size() - window.size();
    if (frame.isEmpty()) {
        EXPECT_EQ(window.size(), QSize(396, 305));  // no frame known: the form's typical one
    } else {
        // The client area gives way to the frame: a frame of 10 by 40 would leave 392 by 297
        // inside the same outer size.
        EXPECT_EQ(window.frameGeometry().size(), QSize(402, 337));
    }
}

TEST(ApplicationIcon, BuiltInPicturesOfEverySize) {
    const QIcon icon = ApplicationIcon();
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
        // The picture behind each size is built in and of that size.
        const QPixmap picture(QStringLiteral(":/varnel/icons/varnel-%1.png").arg(side));
        // A missing resource loads as a null pixmap of size 0 by 0, so this also fails when the
        // picture is absent.
        EXPECT_EQ(picture.size(), QSize(side, side)) << side;
    }
}

// The window shows the product details and links only: no picture of its own (the window
// icon stays), and it sits centred on the whole screen.
TEST_F(AboutTest, NoLogoAndCentredOnTheScreen) {
    AboutWindow window(&host.window);
    window.show();
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        EXPECT_TRUE(label->pixmap().isNull()) << label->objectName().toStdString();
    }
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("logoLabel")), nullptr);
    // The expected corner uses the frame size in force now, so it holds with or without a frame.
    // An outer size of 402 by 337 on a 1920 by 1080 screen at the origin gives (759, 371).
    EXPECT_EQ(window.frameGeometry().topLeft(),
              platform::CentredOn(window.screen()->geometry(), window.frameGeometry().size()));
}

TEST_F(AboutTest, LabelsOpenTheirLinksOnLeftRelease) {
    AboutWindow window(&host.window);
    window.show();
    auto* site = window.findChild<QLabel*>(QStringLiteral("siteLabel"));
    auto* note = window.findChild<QLabel*>(QStringLiteral("freeNoteLabel"));
    auto* email = window.findChild<QLabel*>(QStringLiteral("emailLabel"));

    // No press is sent first: the release alone must open the link.
    QTest::mouseRelease(site, Qt::LeftButton);
    QTest::mouseRelease(note, Qt::LeftButton);
    QTest::mouseRelease(email, Qt::LeftButton);
    // Neither the right button nor a release outside the label opens anything.
    QTest::mouseRelease(site, Qt::RightButton);
    QTest::mouseRelease(email, Qt::LeftButton, {}, QPoint(-5, 3));

    EXPECT_EQ(startedWith(), (QStringList{QStringLiteral("www.varnel.example"),
                                          QStringLiteral("www.varnel.example"),
                                          QStringLiteral("mailto:support@varnel.example")}));
    EXPECT_EQ(clipboard.texts, (QStringList{QStringLiteral("www.varnel.example"),
                                            QStringLiteral("www.varnel.example"),
                                            QStringLiteral("support@varnel.example")}));
    // The notice of the first link stays, centred over the main window.
    ASSERT_NE(OpenLinkNotice(), nullptr);
    // Still the web text although the last link was a mail address: later links do not replace an
    // open notice.
    EXPECT_EQ(OpenLinkNotice()->text(),
              QStringLiteral(" 网址已复制到剪贴板，请在浏览器中粘贴该网址并打开"));
    const QRect mainFrame = host.window.frameGeometry();
    // With no frame around the main window this is x = 200 + 732 / 2 = 566 and y = 100 + 736 / 2 =
    // 468.
    EXPECT_EQ(OpenLinkNotice()->frameGeometry(),
              QRect(mainFrame.x() + (mainFrame.width() - 360) / 2,
                    mainFrame.y() + (mainFrame.height() - 30) / 2, 360, 30));
}

TEST_F(AboutTest, CloseButtonClosesIt) {
    AboutWindow window(&host.window);
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("aboutCloseButton"))->click();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AboutTest, MenuAndButtonEntriesOpenTheirPages) {
    OpenHelpPage(host);
    OpenDownloadPage(host);
    // These addresses carry their scheme already and reach browser and clipboard unchanged.
    EXPECT_EQ(startedWith(), (QStringList{QStringLiteral("http://www.varnel.example/884.html"),
                                          QStringLiteral("http://www.varnel.example/881.html")}));
    EXPECT_EQ(clipboard.texts, (QStringList{QStringLiteral("http://www.varnel.example/884.html"),
                                            QStringLiteral("http://www.varnel.example/881.html")}));
    EXPECT_NE(OpenLinkNotice(), nullptr);
}

TEST_F(AboutTest, AboutEntryOpensTheWindowModallyOverTheMainWindow) {
    bool seen = false;
    // OpenAboutWindow() must block until the window closes, so the checks are queued beforehand
    // and run from the event loop inside that call; seen proves that they ran.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<AboutWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        seen = true;
        EXPECT_EQ(window->parentWidget(), &host.window);
        EXPECT_EQ(window->windowModality(), Qt::WindowModal);
        // A notice opened from it is a window of its own, outside the modal
        // window's reach, so that its button takes clicks.
        QTest::mouseRelease(window->findChild<QLabel*>(QStringLiteral("siteLabel")),
                            Qt::LeftButton);
        LinkNoticeWindow* notice = OpenLinkNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->parentWidget(), nullptr);
        EXPECT_EQ(notice->windowHandle()->transientParent(), nullptr);
        window->findChild<QPushButton*>(QStringLiteral("aboutCloseButton"))->click();
    });
    OpenAboutWindow(host);
    EXPECT_TRUE(seen);
    EXPECT_NE(OpenLinkNotice(), nullptr);  // the notice outlives the about window
}

}  // namespace
}  // namespace about
