#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include "browser/page_layout.h"

// One off-screen thumbnail canvas: it keeps the picture bytes last given to it
// and a 115 x 115 rendering of them. A plain value: a page load's worker renders
// one, the loader keeps it in the window's state, the UI thread reads it after
// the load has ended.
class ThumbCanvas {
  public:
    static constexpr int kSide = browser::kThumbnailSide;
    static const QColor kBackground;  // RGB(236, 236, 236)

    ThumbCanvas();

    // Keeps bytes and renders them at once (see RenderThumbnail).
    void setPicture(QByteArray bytes);
    // Forgets the picture: no bytes, the background alone.
    void clear();
    const QByteArray& pictureBytes() const { return bytes_; }
    // The rendered surface: 115 x 115, opaque 24-bit colour.
    const QImage& rendered() const { return image_; }

  private:
    QByteArray bytes_;
    QImage image_;
};

// The size a picture of the given size is drawn at: reduced by
// min(115 / width, 115 / height) when either side exceeds 115, each side
// truncated toward zero; never enlarged.
QSize ThumbnailSize(QSize picture);

// The canvas surface for picture bytes: the background colour everywhere and the
// picture, reduced by ThumbnailSize, centred with half pixels dropped. Bytes
// that do not decode give the background alone. Large JPEG pictures are decoded
// already reduced by the codec and smooth-scaled the rest of the way.
QImage RenderThumbnail(const QByteArray& bytes);
