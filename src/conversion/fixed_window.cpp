#include "conversion/fixed_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace conversion {

FixedWindow::FixedWindow(QWidget* parent, QSize outerSize)
    : QDialog(parent), outerSize_(outerSize) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    centre();
}

void FixedWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (frameFitted_) return;
    const QSize frame = frameGeometry().size() - size();
    if (!frame.isEmpty()) {
        frameFitted_ = true;
        setFixedSize(outerSize_ - frame);
    }
    centre();
}

void FixedWindow::centre() {
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - outerSize_.width()) / 2,
         area.top() + (area.height() - outerSize_.height()) / 2);
}

}  // namespace conversion
