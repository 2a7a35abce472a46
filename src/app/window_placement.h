#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window's frame goes: left = (work area right edge - width) / 2,
// top = (work area bottom edge - height) / 2, each truncated toward zero (so a
// work area smaller than the window gives a negative edge). The work area's own
// left and top are not added: its right and bottom edges stand for the space
// available from the screen origin.
QPoint CentredTopLeft(const QRect& workArea, QSize frameSize);
