/*
 * Tests the notice shown after a link is opened: how its text is picked, where it appears and what
 * closes it, then the whole path of a link through browser start, clipboard and notice. At most
 * one notice is open at a time, and it is reached through a global lookup, so each fixture test
 * starts and ends with none. Timer ticks are sent by hand, which spares the tests the real
 * five-second wait.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "about/link_notice_window.h"
#include "about/web_link.h"
#include "platform/clipboard.h"
#include "platform/program_start.h"
#include "support/scripted_services.h"

namespace about {
namespace {

// The leading blanks, one here and two in the mail text, are part of the text compared.
const QString kWebText = QStringLiteral(" 网址已复制到剪贴板，请在浏览器中粘贴该网址并打开");
const QString kMailText = QStringLiteral("  邮箱地址已复制到剪贴板，请在邮箱中粘贴该地址");

// Upper case, a missing colon or a leading blank all count as no mail prefix and fall back to the
// web text.
TEST(NoticeText, MailTextOnlyForTheExactMailPrefix) {
    EXPECT_EQ(NoticeText(QStringLiteral("mailto:")), kMailText);
    EXPECT_EQ(NoticeText({}), kWebText);
    EXPECT_EQ(NoticeText(QStringLiteral("MAILTO:")), kWebText);
    EXPECT_EQ(NoticeText(QStringLiteral("mailto")), kWebText);
    EXPECT_EQ(NoticeText(QStringLiteral(" mailto:")), kWebText);
}

// Closes a notice left open and lets its deferred deletion run.
void CloseNotice() {
    if (LinkNoticeWindow* notice = OpenLinkNotice()) notice->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Delivers one tick of the timer as its event loop would.
void Tick(QTimer* timer) {
    // QTimer reacts only to an event carrying its own id. sendEvent() runs the timeout handlers
    // before it returns, so callers can check the result at once.
    QTimerEvent tick(timer->timerId());
    QCoreApplication::sendEvent(timer, &tick);
}

class LinkNoticeTest : public ::testing::Test {
  protected:
    const QRect mainFrame{100, 50, 1092, 766};
    void SetUp() override { CloseNotice(); }
    void TearDown() override { CloseNotice(); }
};

TEST_F(LinkNoticeTest, ShowsAFramelessNoticeOnTopCentredOverTheMainWindow) {
    LinkNoticeWindow* notice = ShowLinkNotice(QStringLiteral("mailto:"), mainFrame);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
    // The margins to the left and above are (1092 - 360) / 2 = 366 and (766 - 30) / 2 = 368.
    EXPECT_EQ(notice->frameGeometry(), QRect(100 + 366, 50 + 368, 360, 30));
    EXPECT_EQ(notice->text(), kMailText);
    auto* label = notice->findChild<QLabel*>(QStringLiteral("noticeLabel"));
    auto* ok = notice->findChild<QPushButton*>(QStringLiteral("noticeOkButton"));
    ASSERT_TRUE(label && ok);
    EXPECT_EQ(label->geometry(), QRect(0, 0, 360, 30));
    // The button overlaps the label, which fills the whole notice.
    EXPECT_EQ(ok->geometry(), QRect(304, 5, 50, 20));
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
}

TEST_F(LinkNoticeTest, FirstTimerTickClosesIt) {
    // QPointer turns null once the window is deleted, which tells deletion apart from mere
    // closing.
    QPointer<LinkNoticeWindow> notice = ShowLinkNotice({}, mainFrame);
    auto* timer = notice->findChild<QTimer*>(QStringLiteral("noticeTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);
    Tick(timer);
    // A closed notice stops counting as open at once, before its deferred deletion is delivered.
    EXPECT_EQ(OpenLinkNotice(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull());
}

TEST_F(LinkNoticeTest, OkButtonClosesIt) {
    QPointer<LinkNoticeWindow> notice = ShowLinkNotice({}, mainFrame);
    notice->findChild<QPushButton*>(QStringLiteral("noticeOkButton"))->click();
    EXPECT_EQ(OpenLinkNotice(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull());
    // Once closed, the next link shows a new notice.
    EXPECT_NE(ShowLinkNotice({}, mainFrame), nullptr);
}

TEST_F(LinkNoticeTest, ASecondLinkLeavesTheOpenNoticeAsItIs) {
    LinkNoticeWindow* first = ShowLinkNotice({}, mainFrame);
    auto* timer = first->findChild<QTimer*>(QStringLiteral("noticeTimer"));
    // Starting a running QTimer again gives it a new id, so an equal id later shows that the
    // countdown went on.
    const int timerId = timer->timerId();
    // Prefix and frame both differ from the first call: had they been applied, the text would be
    // the mail one and the corner (220, 285).
    LinkNoticeWindow* second = ShowLinkNotice(QStringLiteral("mailto:"), QRect(0, 0, 800, 600));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->text(), kWebText);
    EXPECT_EQ(first->pos(), QPoint(100 + 366, 50 + 368));
    EXPECT_EQ(timer->timerId(), timerId);  // not restarted
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Only visible ones count, as a closed notice can stay in the list until it is deleted.
    EXPECT_EQ(std::count_if(
                  windows.begin(), windows.end(),
                  [](QWidget* w) { return qobject_cast<LinkNoticeWindow*>(w) && w->isVisible(); }),
              1);
    Tick(timer);  // the first notice's five seconds end for both links
    EXPECT_EQ(OpenLinkNotice(), nullptr);
}

// OpenWebLink with program start and clipboard replaced, and BROWSER naming a
// browser of the test's own.
class OpenWebLinkTest : public LinkNoticeTest {
  protected:
    TestFolder folder;
    QString browser = folder.write(QStringLiteral("browser"));
    QByteArray savedBrowser = qgetenv("BROWSER");
    platform::RecordingProgramStarter starter;
    // Declared after the recorder it refers to, so it is gone before the recorder is destroyed.
    platform::ScopedProgramStarter startInstalled{starter};
    platform::RecordingClipboard clipboard;
    platform::ScopedClipboard clipboardInstalled{clipboard};

    void SetUp() override {
        // Set up from base to derived, taken down in reverse order.
        LinkNoticeTest::SetUp();
        qputenv("BROWSER", browser.toLocal8Bit());
    }
    void TearDown() override {
        qputenv("BROWSER", savedBrowser);
        LinkNoticeTest::TearDown();
    }
};

TEST_F(OpenWebLinkTest, WebPageStartsTheBrowserCopiesTheAddressAndShowsTheNotice) {
    OpenWebLink(QStringLiteral("www.varnel.example"), {}, mainFrame);
    // An ASSERT, since the lines below index the first entry.
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].first, browser);
    // The bare host is passed on without a scheme, which only xdg-open gets.
    EXPECT_EQ(starter.started[0].second, QStringList{QStringLiteral("www.varnel.example")});
    EXPECT_EQ(clipboard.texts, QStringList{QStringLiteral("www.varnel.example")});
    ASSERT_NE(OpenLinkNotice(), nullptr);
    EXPECT_EQ(OpenLinkNotice()->text(), kWebText);
}

TEST_F(OpenWebLinkTest, MailGivesTheBrowserThePrefixAndTheClipboardOnlyTheAddress) {
    OpenWebLink(QStringLiteral("support@varnel.example"), QStringLiteral("mailto:"), mainFrame);
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].second,
              QStringList{QStringLiteral("mailto:support@varnel.example")});
    EXPECT_EQ(clipboard.texts, QStringList{QStringLiteral("support@varnel.example")});
    EXPECT_EQ(OpenLinkNotice()->text(), kMailText);
}

TEST_F(OpenWebLinkTest, ASecondLinkStartsAndCopiesButKeepsTheNotice) {
    starter.succeeds = false;  // a browser that fails to start changes nothing
    OpenWebLink(QStringLiteral("http://www.varnel.example/884.html"), {}, mainFrame);
    LinkNoticeWindow* notice = OpenLinkNotice();
    OpenWebLink(QStringLiteral("support@varnel.example"), QStringLiteral("mailto:"), mainFrame);
    // The recorder notes a start even when it reports failure, so both attempts count.
    EXPECT_EQ(starter.started.size(), 2u);
    EXPECT_EQ(clipboard.texts.size(), 2);
    EXPECT_EQ(clipboard.texts.last(), QStringLiteral("support@varnel.example"));
    EXPECT_EQ(OpenLinkNotice(), notice);
    EXPECT_EQ(notice->text(), kWebText);
}

}  // namespace
}  // namespace about
