// Fixtures of the conversion tests: pictures written in the
// formats the windows meet, and outputs decoded back for checking.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>

#include "converter/output_files.h"
#include "support/faulty_output_files.h"

class QWidget;

namespace conversion::test {

// A picture of the given size: the top half in `top`, the bottom half in `bottom`.
QImage TwoBands(int width, int height, QColor top = Qt::red, QColor bottom = Qt::blue);

// Writes picture to path in format ("png", "jpg", "bmp"; "tif" through the
// converter); fails the test when it cannot.
void WritePicture(const QImage& picture, const QString& path, const char* format);

// A 1 x 1 red GIF.
QByteArray RedGif();

// Decodes a written output (any format the converter reads) into an image; null
// when it does not decode.
QImage DecodeOutput(const QString& path);

// The first bytes of a file, to tell its format.
QByteArray Head(const QString& path, int n = 4);

// Whether the file starts as a TIFF file does.
bool IsTiff(const QString& path);

// Whether two colours are within tolerance per channel (JPEG is lossy).
bool Near(QRgb a, QRgb b, int tolerance = 24);

// While it lives, every file the converter creates waits at its creation until release() (or
// until 20 s after the start), so that what a test does during a run happens while the run's first
// files are in flight and the rest not yet started.
class HeldOutputs {
  public:
    HeldOutputs();
    void release() { released_ = true; }

  private:
    std::atomic<bool> released_{false};
    varnel::FaultyOutputFiles files_;
    varnel::ScopedOutputFiles installed_{files_};
};

// Clicks the window's close box: the close the window system asks for.
void ClickCloseBox(QWidget* window);

}  // namespace conversion::test
