/*
 * Tries decoders in a fixed order, the reduced JPEG decoder, Qt's reader, then PCX, and asks
 * sizeFor for the target size once the full size is known. Whatever size a decoder delivers, the
 * last step smooth-scales it to the target.
 */
#include "browser/picture_decoding.h"

#include <QBuffer>
#include <QImageReader>

#include "browser/jpeg_thumbnail.h"
#include "browser/pcx_picture.h"

QImage DecodePicture(const QByteArray& bytes, const std::function<QSize(QSize)>& sizeFor) {
    if (bytes.isEmpty()) return {};
    bool refused = false;
    QImage jpeg = DecodeJpegReduced(bytes, sizeFor, &refused);
    if (!jpeg.isNull() || refused) return jpeg;  // a refused JPEG is offered to no other decoder
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Stored orientation is kept, so the decoded sides correspond to the size given to sizeFor.
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    QSize target;
    if (full.isValid()) {
        target = sizeFor(full);
        if (target != full && !target.isEmpty()) reader.setScaledSize(target);
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        picture = DecodePcxBytes(bytes);
        if (picture.isNull()) return {};
        target = sizeFor(picture.size());
    }
    if (target.isEmpty()) return {};
    if (picture.size() != target) {
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return picture;
}

// The tighter side decides: 400 x 200 in a 100 x 100 box becomes 100 x 50.
QSize FitInto(QSize picture, QSize box) {
    if (picture.width() <= box.width() && picture.height() <= box.height()) return picture;
    return picture.scaled(box, Qt::KeepAspectRatio);
}
