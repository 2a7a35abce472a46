/*
 * Gives a window a fixed outer size, frame included, at a chosen position. The frame's size may be
 * known only once the window is shown, so FrameKeeper watches the window's events and calls fit
 * until a frame is reported, and again when it changes.
 */
#include "platform/window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <utility>

namespace platform {

QPoint CentredOn(const QRect& area, QSize outerSize) {
    // With an area 1920 wide at x 0 and a window 800 wide, x is (1920 - 800) / 2 = 560.
    return {area.x() + (area.width() - outerSize.width()) / 2,
            area.y() + (area.height() - outerSize.height()) / 2};
}

QRect ScreenArea(const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect();
}

QSize ReportedFrame(const QWidget& window) {
    return window.frameGeometry().size() - window.size();
}

FrameKeeper::FrameKeeper(QWidget& window, QSize outerSize, std::function<QPoint()> frameTopLeft,
                         FrameReader readFrame)
    : QObject(&window),
      window_(window),
      outerSize_(outerSize),
      frameTopLeft_(std::move(frameTopLeft)),
      readFrame_(std::move(readFrame)) {
    window_.move(frameTopLeft_());
    window_.installEventFilter(this);
}

void FrameKeeper::fit() {
    const QSize frame = readFrame_(window_);
    if (frame.isEmpty() || frame == fittedFrame_) return;  // not known yet, or already fitted
    // Stored before resizing and moving, because those send events that lead back into fit; the
    // check above then ends the recursion.
    fittedFrame_ = frame;
    // An outer size of 800 by 600 with a frame of 2 by 30 leaves 798 by 570 inside.
    window_.setFixedSize(outerSize_ - frame);
    window_.move(frameTopLeft_());
}

bool FrameKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
                fit();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

FrameKeeper* KeepCentredOnScreen(QWidget& window, QSize outerSize) {
    // The window is the keeper's parent and deletes it, so callers must not, and the captured
    // reference stays valid.
    return new FrameKeeper(window, outerSize, [&window, outerSize] {
        return CentredOn(ScreenArea(window), outerSize);
    });
}

}  // namespace platform
