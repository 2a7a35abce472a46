#include "conversion/picture_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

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

}  // namespace

QImage LoadPicture(const QString& path) {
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
    if (!IsLoadableFormat(reader.format())) return {};
    const QSize size = reader.size();
    if (size.isValid() &&
        static_cast<long long>(size.width()) * size.height() > varnel::kMaxPixels) {
        return {};
    }
    return reader.read();
}

}  // namespace conversion
