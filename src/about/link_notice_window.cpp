/*
 * Tells the user, in a small window, that an address was copied. ShowLinkNotice asks
 * OpenLinkNotice for a notice still on screen and builds a new one only when there is none. Both
 * work through one shared pointer, which holds the latest notice without owning it.
 */
#include "about/link_notice_window.h"

#include <QPointer>
#include <QTimer>

#include "about/link_settings.h"
#include "platform/window_frame.h"
#include "ui_link_notice_window.h"

namespace about {
namespace {

// A QPointer becomes null when the window it points to is destroyed, so a notice that deletes
// itself leaves no dangling pointer here.
QPointer<LinkNoticeWindow>& CurrentNotice() {
    static QPointer<LinkNoticeWindow> notice;
    return notice;
}

}  // namespace

QString NoticeText(const QString& prefix) {
    if (prefix == mailPrefix) {
        return QStringLiteral("  邮箱地址已复制到剪贴板，请在邮箱中粘贴该地址");
    }
    return QStringLiteral(" 网址已复制到剪贴板，请在浏览器中粘贴该网址并打开");
}

LinkNoticeWindow::LinkNoticeWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::LinkNoticeWindow>()),
      noticeTimer_(new QTimer(this)) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    noticeTimer_->setObjectName(QStringLiteral("noticeTimer"));
    connect(ui_->noticeOkButton, &QPushButton::clicked, this, &QWidget::close);
    connect(noticeTimer_, &QTimer::timeout, this, &QWidget::close);
    noticeTimer_->start(kLifetimeMs);
}

LinkNoticeWindow::~LinkNoticeWindow() = default;

void LinkNoticeWindow::setText(const QString& text) {
    ui_->noticeLabel->setText(text);
}

QString LinkNoticeWindow::text() const {
    return ui_->noticeLabel->text();
}

LinkNoticeWindow* OpenLinkNotice() {
    LinkNoticeWindow* notice = CurrentNotice();
    // WA_DeleteOnClose deletes the window later, from the event loop, so for a moment a closed
    // notice is still non-null but hidden; it must not count as showing.
    return notice != nullptr && notice->isVisible() ? notice : nullptr;
}

LinkNoticeWindow* ShowLinkNotice(const QString& prefix, const QRect& mainWindowFrame) {
    if (LinkNoticeWindow* open = OpenLinkNotice()) return open;
    auto* notice = new LinkNoticeWindow;  // deletes itself when closed
    CurrentNotice() = notice;
    notice->move(platform::CentredOn(mainWindowFrame, notice->frameGeometry().size()));
    notice->setText(NoticeText(prefix));
    notice->show();
    return notice;
}

}  // namespace about
