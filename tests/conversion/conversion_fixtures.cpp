/*
 * Makes the source pictures of the conversion tests, decodes the outputs to comparable RGB32
 * images and holds back the converter's file creation. TIFF passes through the converter in both
 * directions, with a lossless PNG or BMP in a temporary folder as the step between; the other
 * formats go through Qt.
 */
#include "conversion_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "converter/converter.h"

namespace conversion::test {

QImage TwoBands(int width, int height, QColor top, QColor bottom) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // With an odd height the bottom band gets the extra row: 17 rows are split into 8 and 9.
        const QRgb colour = (y < height / 2 ? top : bottom).rgb();
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, colour);
    }
    return picture;
}

void WritePicture(const QImage& picture, const QString& path, const char* format) {
    // A failed ASSERT leaves only this function; the calling test goes on with its failure
    // recorded.
    if (qstrcmp(format, "tif") == 0) {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("source.png"));
        ASSERT_TRUE(picture.save(png, "PNG"));
        ASSERT_EQ(varnel::ConvertToTiff(png.toStdString(), path.toStdString(), false),
                  varnel::ConvertOk);
        return;
    }
    // Quality 95 keeps the bands' colours close to the originals; -1 is Qt's default for the
    // others.
    ASSERT_TRUE(picture.save(path, format, qstrcmp(format, "jpg") == 0 ? 95 : -1)) << format;
}

QByteArray RedGif() {
    static const unsigned char bytes[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01,
                                          0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                          0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

QImage DecodeOutput(const QString& path) {
    if (IsTiff(path)) {
        QTemporaryDir dir;
        const QString bmp = dir.filePath(QStringLiteral("decoded.bmp"));
        if (varnel::ConvertToBmp(path.toStdString(), bmp.toStdString()) != varnel::ConvertOk) {
            return {};
        }
        // The image is loaded before the temporary folder is deleted at the return.
        return QImage(bmp).convertToFormat(QImage::Format_RGB32);
    }
    QImageReader reader(path);
    // The content decides, so an output whose extension does not match its format still decodes.
    reader.setDecideFormatFromContent(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QByteArray Head(const QString& path, int n) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(n);
}

bool IsTiff(const QString& path) {
    // The lengths are given because both signatures contain a zero byte, at which a plain string
    // would end.
    const QByteArray head = Head(path, 4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4);
}

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

HeldOutputs::HeldOutputs() {
    // The deadline is fixed at construction and shared by all waiting files, so a test that never
    // releases them is not stuck.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    files_.before = [this, giveUp](const varnel::FaultyOutputFiles::Call& call) {
        // Only the creation of a file waits; later steps on it pass straight through.
        if (call.step != varnel::FaultyOutputFiles::Step::CreateNew) return;
        while (!released_ && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
}

void ClickCloseBox(QWidget* window) {
    // A top-level widget's close goes through the window system's close, as the close box does.
    window->close();
}

}  // namespace conversion::test
