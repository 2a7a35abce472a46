#pragma once

#include "app/main_window.h"
#include "browser/page_loader.h"
#include "platform/task_channel.h"
#include "ui_main_window.h"

// Carries each change a page load makes to the window out on the UI thread,
// returning once it is done; Finish is posted without waiting, so that a loader
// that has set busyCounter to 0 can always end, whatever the UI thread does next.
// Constructed and destroyed on the UI thread.
class MainWindow::WindowPageView final : public PageView {
  public:
    explicit WindowPageView(MainWindow& window) : window_(window) {}

    void BeginLoad(const QString& pageLabelText) override {
        onUiThread([this, pageLabelText] {
            Ui::MainWindow& ui = *window_.ui_;
            for (QWidget* w :
                 {static_cast<QWidget*>(ui.pageUpButton), static_cast<QWidget*>(ui.pageDownButton),
                  static_cast<QWidget*>(ui.openFolderButton)}) {
                w->setEnabled(false);
            }
            ui.pageLabel->setText(pageLabelText);
            window_.state_.thumbImageList.clear();
            window_.setHotItem(nullptr);
            window_.ui_->thumbList->clear();
        });
    }
    void ShowStatus(const QString& text) override {
        onUiThread([this, text] {
            window_.ui_->statusLabel->setText(text);
            window_.ui_->statusLabel->show();
        });
    }
    void HideStatus() override {
        onUiThread([this] { window_.ui_->statusLabel->hide(); });
    }
    void FillPage(std::vector<QImage> images, QStringList names) override {
        onUiThread(
            [this, &images, &names] { window_.fillPage(std::move(images), std::move(names)); });
    }
    void Finish() override {
        channel_.Post([this] { window_.finishLoad(); });
    }

  private:
    void onUiThread(std::function<void()> change) { channel_.RunAndWait(std::move(change)); }

    MainWindow& window_;
    platform::UiTaskChannel channel_;
};
