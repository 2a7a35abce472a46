#include "app/window_placement.h"

QPoint CentredTopLeft(const QRect& workArea, QSize frameSize) {
    // QRect::right() is the last pixel; the edge is one past it.
    const int rightEdge = workArea.x() + workArea.width();
    const int bottomEdge = workArea.y() + workArea.height();
    // Integer division truncates toward zero, as required for negative results.
    return {(rightEdge - frameSize.width()) / 2, (bottomEdge - frameSize.height()) / 2};
}
