/*
 * Sets up the shared dialog frame; setWindowFlags replaces all flags, so each wanted title-bar
 * part must be listed.
 */
#include "conversion/fixed_window.h"

#include "platform/window_frame.h"

namespace conversion {

FixedWindow::FixedWindow(QWidget* parent, QSize outerSize) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    platform::KeepCentredOnScreen(*this, outerSize);
}

}  // namespace conversion
