#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

// Decodes picture bytes (any format Qt's image reader knows, and PCX) at the
// size that sizeFor gives for the picture's full size. Large JPEG pictures are
// decoded already reduced by the codec (see DecodeJpegReduced) and smooth-scaled
// the rest of the way, so they are never decoded in full only to be shrunk. Bytes
// that do not decode give a null image.
QImage DecodePicture(const QByteArray& bytes, const std::function<QSize(QSize)>& sizeFor);

// The size a picture takes in a box: its own when it fits, else reduced to fit,
// keeping its proportions.
QSize FitInto(QSize picture, QSize box);
