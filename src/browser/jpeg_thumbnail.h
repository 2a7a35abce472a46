#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

// Decodes JPEG bytes for a thumbnail or preview at the size sizeFor gives for the
// picture's full size, doing as little work as that size needs: libjpeg decodes
// at 1/2, 1/4 or 1/8 scale (the smallest that is still at least the target), and
// a progressive picture wanted at 1/8 is decoded from its DC scans alone, which
// is all that scale uses, so its remaining scans are never read. The rest of the
// way is smooth scaling. The converter's decoder and guards do the work: pictures
// above its pixel limit and progressive files of more than 1000 scans are refused,
// and *refused is then set. Gives a null image for bytes that are not a JPEG
// picture this path reads (the caller then tries the general decoder) and for
// refused ones (the caller must not).
QImage DecodeJpegReduced(const QByteArray& bytes, const std::function<QSize(QSize)>& sizeFor,
                         bool* refused = nullptr);
