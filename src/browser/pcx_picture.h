#pragma once

#include <QByteArray>
#include <QImage>

// Decodes PCX picture bytes, which Qt's image reader does not read, with the
// converter's PCX reader. Other content, or PCX data that does not decode, gives
// a null image.
QImage DecodePcxBytes(const QByteArray& bytes);
