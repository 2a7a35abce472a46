#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace platform {

// Top-left corner that centres a frame of outerSize on area (halves truncated
// toward zero).
QPoint CentredOn(const QRect& area, QSize outerSize);

// The whole rectangle of the screen window is on (the primary screen before it
// has one); empty when there is no screen.
QRect ScreenArea(const QWidget& window);

// What a window system adds around a window's client area (borders and title
// bar), as the window reports it now; empty while it is not known.
using FrameReader = std::function<QSize(const QWidget& window)>;
QSize ReportedFrame(const QWidget& window);

// Keeps a fixed-size top-level window's outer size, frame included, at
// outerSize and its frame's top-left corner at frameTopLeft(), which places it
// (for example CentredOn(ScreenArea(window), outerSize)). The window is placed
// at once; its form gives the client size for a typical frame. A window system
// may tell the frame only some time after the window is first shown (an X11
// window manager adds it when it takes the window over), so the frame is looked
// at whenever the window is shown, moved or resized: each time it differs from
// the one last fitted, the client area is resized to outerSize minus the frame
// and the window is placed again. A window the user has moved stays where it is
// as long as its frame does not change. Lives as long as window (a child of it).
class FrameKeeper final : public QObject {
  public:
    FrameKeeper(QWidget& window, QSize outerSize, std::function<QPoint()> frameTopLeft,
                FrameReader readFrame = ReportedFrame);

    // Fits the window to the frame it reports now, when that frame is known and
    // differs from the one last fitted.
    void fit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
    QSize outerSize_;
    std::function<QPoint()> frameTopLeft_;
    FrameReader readFrame_;
    QSize fittedFrame_;
};

// A FrameKeeper for window that centres it on its screen.
FrameKeeper* KeepCentredOnScreen(QWidget& window, QSize outerSize);

}  // namespace platform
