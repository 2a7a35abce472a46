#pragma once

#include <QDialog>
#include <QSize>

namespace conversion {

// A modal window of the conversion windows: a fixed outer size (frame included),
// a title bar with a close box and no minimise or maximise box, centred on the
// screen. Its form gives the client area for a typical frame of 6 x 32 pixels;
// the window's FrameKeeper adjusts it to the frame the window system reports.
class FixedWindow : public QDialog {
    Q_OBJECT

  public:
    FixedWindow(QWidget* parent, QSize outerSize);
};

}  // namespace conversion
