/*
 * Places the preview one axis at a time: left 700 with a 200-wide box in an 800-wide frame becomes
 * 590.
 */
#include "browser/preview_placement.h"

QPoint PreviewTopLeft(QPoint pointer, const QRect& frame, QSize box) {
    int left = pointer.x() - frame.x();
    int top = pointer.y() - frame.y();
    if (left + box.width() > frame.width()) left = frame.width() - box.width() - 10;
    if (top + box.height() > frame.height()) top = frame.height() - box.height() - 30;
    return {left, top};
}
