#include "browser/pcx_picture.h"

#include <QFile>
#include <QTemporaryFile>
#include <cstring>

#include "converter/readers/pcx_reader.h"
#include "platform/file_system.h"

namespace {

QImage ToQImage(const varnel::RasterImage& picture) {
    QImage image(picture.width(), picture.height(), QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(image.scanLine(y), picture.Row(y), picture.rowBytes());
    }
    return image;
}

}  // namespace

QImage DecodePcxBytes(const QByteArray& bytes) {
    if (bytes.isEmpty() || static_cast<unsigned char>(bytes.front()) != 0x0A) return {};
    // The reader works on files: hand it the bytes through a private temporary file.
    QTemporaryFile file(platform::SystemTempFolder() + QStringLiteral("/varnel-pcx-XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return {};
    varnel::RasterImage image;
    varnel::PcxReader reader;
    const bool decoded =
        reader.Recognise(QFile::encodeName(file.fileName()).toStdString(), image) &&
        reader.Decode();
    reader.Close();
    if (!decoded) return {};
    varnel::RasterImage rgb;
    const varnel::RasterImage* picture = varnel::AtDepth(image, 24, rgb);
    return picture != nullptr ? ToQImage(*picture) : QImage();
}
