#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>

namespace Ui {
class AboutWindow;
}

namespace about {

// The about window: product details, the site and e-mail links and the
// free-software note (which opens the site). Fixed size, close box only,
// centred on the screen. Links put their notice over mainWindow, which must
// outlive this window.
class AboutWindow : public QDialog {
    Q_OBJECT
  public:
    // The outer size, frame included.
    static constexpr QSize kOuterSize{402, 337};

    explicit AboutWindow(QWidget* mainWindow);
    ~AboutWindow() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<Ui::AboutWindow> ui_;
    QWidget* mainWindow_;
};

}  // namespace about
