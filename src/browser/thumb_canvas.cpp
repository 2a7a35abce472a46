/*
 * Renders picture bytes onto a fixed square canvas. RenderThumbnail hands ThumbnailSize to
 * DecodePicture, which returns the picture already at its drawn size, and then centres it. In
 * ThumbCanvas each change goes through setPicture, so the kept bytes and the image stay in step.
 */
#include "browser/thumb_canvas.h"

#include <QPainter>

#include "browser/picture_decoding.h"

const QColor ThumbCanvas::kBackground(236, 236, 236);

// Rendering no bytes gives a new canvas its plain background.
ThumbCanvas::ThumbCanvas() : image_(RenderThumbnail({})) {}

void ThumbCanvas::setPicture(QByteArray bytes) {
    bytes_ = std::move(bytes);
    image_ = RenderThumbnail(bytes_);
}

void ThumbCanvas::clear() {
    setPicture({});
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

QImage RenderThumbnail(const QByteArray& bytes) {
    QImage canvas(ThumbCanvas::kSide, ThumbCanvas::kSide, QImage::Format_RGB32);
    canvas.fill(ThumbCanvas::kBackground);
    const QImage picture = DecodePicture(bytes, ThumbnailSize);
    if (picture.isNull()) return canvas;
    const QSize size = picture.size();
    const int x = (ThumbCanvas::kSide - size.width()) / 2;
    // A height of 86 gives y = 14, from 29 / 2.
    const int y = (ThumbCanvas::kSide - size.height()) / 2;
    QPainter painter(&canvas);
    painter.drawImage(x, y, picture);
    return canvas;
}
