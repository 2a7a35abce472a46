#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the preview's top-left corner goes, in the window's client coordinates:
// the pointer's screen position less the frame's top-left corner, pulled back so
// that the box ends 10 pixels inside the frame's width and 30 inside its height
// when it would pass them.
QPoint PreviewTopLeft(QPoint pointer, const QRect& frame, QSize box);
