/*
 * Loads a picture file by reading it whole, recognising its format from the content, and checking
 * format and pixel count before decoding. JPEG and BMP pictures of known size can be decoded into
 * a caller's PictureStorage, which is reused between loads. Failures give a null image.
 */
#include "conversion/picture_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <new>

#include "converter/converter.h"

namespace conversion {
namespace {

bool IsLoadableFormat(const QByteArray& format) {
    static const QByteArray kFormats[] = {"bmp", "jpeg", "jpg", "gif", "png", "ico", "cur"};
    for (const QByteArray& known : kFormats) {
        if (format == known) return true;
    }
    return false;
}

// Decodes into storage's memory, where the reader's format and size are known beforehand; the
// reader writes into an image of its own format and size without allocating another.
QImage ReadInto(QImageReader& reader, QSize size, PictureStorage& storage) {
    const QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_RGB32 && format != QImage::Format_Grayscale8) return reader.read();
    const int depth = format == QImage::Format_RGB32 ? 32 : 8;
    // Rows are rounded up to 32 bits: 5 grey pixels are 40 bits and take 8 bytes.
    const qsizetype rowBytes = (static_cast<qsizetype>(size.width()) * depth + 31) / 32 * 4;
    uchar* bits = storage.Reserve(static_cast<std::size_t>(rowBytes) * size.height());
    if (bits == nullptr) return reader.read();
    // This image only borrows the storage: the next load into it may overwrite or free the pixels,
    // so the caller must finish with the image or copy it first.
    QImage image(bits, size.width(), size.height(), rowBytes, format);
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace

uchar* PictureStorage::Reserve(std::size_t bytes) {
    if (bytes > size_) {
        // The old block is freed before the larger one is requested, so the two never exist
        // together. Setting size_ to 0 keeps the object consistent if the allocation fails.
        data_.reset();
        size_ = 0;
        data_.reset(new (std::nothrow) uchar[bytes]);
        if (!data_) return nullptr;
        size_ = bytes;
    }
    return data_.get();
}

QImage LoadPicture(const QString& path, PictureStorage* storage) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty()) return {};

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    if (!IsLoadableFormat(format)) return {};
    const QSize size = reader.size();
    // Checked before decoding, so an oversized picture costs no pixel memory; the 64-bit product
    // cannot overflow. An unknown size passes this test.
    if (size.isValid() &&
        static_cast<long long>(size.width()) * size.height() > varnel::kMaxPixels) {
        return {};
    }
    if (storage != nullptr && size.isValid() && (format == "jpeg" || format == "bmp")) {
        return ReadInto(reader, size, *storage);
    }
    return reader.read();
}

}  // namespace conversion
