#include "browser/thumb_canvas.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

const QColor ThumbCanvas::kBackground(236, 236, 236);

ThumbCanvas::ThumbCanvas() : image_(RenderThumbnail({})) {}

void ThumbCanvas::setPicture(QByteArray bytes) {
    bytes_ = std::move(bytes);
    image_ = RenderThumbnail(bytes_);
}

QSize ThumbnailSize(QSize picture) {
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    const qint64 side = ThumbCanvas::kSide;
    if (w <= 0 || h <= 0) return {0, 0};
    if (w <= side && h <= side) return picture;
    // The longer side becomes 115; the other keeps the proportion, truncated.
    // Exact integer arithmetic: 115 / w * h in floating point can fall short.
    if (w >= h) return QSize(int(side), int(h * side / w));
    return QSize(int(w * side / h), int(side));
}

namespace {

QImage DecodeReduced(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    if (full.isValid()) {
        const QSize target = ThumbnailSize(full);
        // The JPEG reader decodes at 1/2, 1/4 or 1/8 scale for this and
        // smooth-scales the rest; other readers scale after decoding.
        if (target != full && !target.isEmpty()) reader.setScaledSize(target);
    }
    return reader.read();
}

}  // namespace

QImage RenderThumbnail(const QByteArray& bytes) {
    QImage canvas(ThumbCanvas::kSide, ThumbCanvas::kSide, QImage::Format_RGB32);
    canvas.fill(ThumbCanvas::kBackground);
    if (bytes.isEmpty()) return canvas;
    QImage picture = DecodeReduced(bytes);
    if (picture.isNull()) return canvas;
    const QSize size = ThumbnailSize(picture.size());
    if (size.isEmpty()) return canvas;
    if (picture.size() != size) {
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const int x = (ThumbCanvas::kSide - size.width()) / 2;
    const int y = (ThumbCanvas::kSide - size.height()) / 2;
    QPainter painter(&canvas);
    painter.drawImage(x, y, picture);
    return canvas;
}
