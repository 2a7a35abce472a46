#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

class QTimer;

namespace Ui {
class LinkNoticeWindow;
}

namespace about {

// The notice's text: the mail text (two leading spaces) when prefix is exactly
// "mailto:", else the web text (one leading space).
QString NoticeText(const QString& prefix);

// A small frameless notice, always on top, saying that an address was put on
// the clipboard. It closes itself on the first tick of its 5-second
// noticeTimer (started when it is created) or by "确定", and deletes itself.
class LinkNoticeWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kLifetimeMs = 5000;

    LinkNoticeWindow();
    ~LinkNoticeWindow() override;

    void setText(const QString& text);
    QString text() const;

  private:
    std::unique_ptr<Ui::LinkNoticeWindow> ui_;
    QTimer* noticeTimer_;  // owned as a child
};

// Shows the notice for a link opened with prefix, centred over
// mainWindowFrame, unless one is showing already: that one is left as it is
// (its text, place and timer). Returns the notice showing.
LinkNoticeWindow* ShowLinkNotice(const QString& prefix, const QRect& mainWindowFrame);

// The notice showing now, or nullptr.
LinkNoticeWindow* OpenLinkNotice();

}  // namespace about
