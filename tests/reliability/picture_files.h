// Small picture files of every kind the browser lists, made by the tests: JPEG,
// PNG and BMP through Qt, TIFF through the converter, GIF as a fixed tiny file.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include "converter/converter.h"

enum class PictureKind { Jpg, Png, Bmp, Gif, Tif };

inline const char* ExtensionOf(PictureKind kind) {
    switch (kind) {
        case PictureKind::Jpg:
            return "jpg";
        case PictureKind::Png:
            return "png";
        case PictureKind::Bmp:
            return "bmp";
        case PictureKind::Gif:
            return "gif";
        case PictureKind::Tif:
            return "tif";
    }
    return "";
}

// A picture of width x height whose pixels depend on seed, so that files differ.
inline QImage PatternPicture(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y,
                           qRgb((7 * x + 3 * y + seed * 29) & 255, (255 - 5 * x - y) & 255,
                                (x * y + seed) & 255));
        }
    }
    return image;
}

inline bool WriteBytesTo(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(bytes) == bytes.size() && out.flush();
}

// Writes a picture of the kind to path; false when it could not be made.
inline bool WritePicture(const QString& path, PictureKind kind, int width, int height, int seed) {
    static const QByteArray kGif = QByteArray::fromHex(
        "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
    const QImage image = PatternPicture(width, height, seed);
    switch (kind) {
        case PictureKind::Jpg:
            return image.save(path, "JPEG", 90);
        case PictureKind::Png:
            return image.save(path, "PNG");
        case PictureKind::Bmp:
            return image.save(path, "BMP");
        case PictureKind::Gif:
            return WriteBytesTo(path, kGif);
        case PictureKind::Tif: {
            const QString bmp = path + QStringLiteral(".source.bmp");
            const bool made = image.save(bmp, "BMP") &&
                              varnel::ConvertToTiff(QFile::encodeName(bmp).toStdString(),
                                                    QFile::encodeName(path).toStdString(),
                                                    false) == varnel::ConvertOk;
            QFile::remove(bmp);
            return made;
        }
    }
    return false;
}
