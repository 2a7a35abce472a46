/*
 * Connects the converter's JPEG decoder to Qt images. The decoder reports the full size, the
 * callback answers with the target, rows are written straight into a QImage, and a last scaling
 * removes any difference.
 */
#include "browser/jpeg_thumbnail.h"

#include "converter/jpeg_decode.h"

namespace {

// Rows of a QImage made at the size the decoder asks for.
class ImageRows : public varnel::RgbRows {
  public:
    bool Allocate(int width, int height) override {
        image_ = QImage(width, height, QImage::Format_RGB888);
        return !image_.isNull();
    }
    std::uint8_t* Row(int y) override { return image_.scanLine(y); }
    QImage Take() { return std::move(image_); }

  private:
    QImage image_;
};

}  // namespace

QImage DecodeJpegReduced(const QByteArray& bytes, const std::function<QSize(QSize)>& sizeFor,
                         bool* refused) {
    QSize target;
    const auto wantedFor = [&](varnel::JpegSize full) {
        // The target is kept because the decoder may deliver more: 1000x750 wanted at 115x86
        // decodes at 1/8 as 125x94 and is then scaled down.
        target = sizeFor(QSize(full.width, full.height));
        return varnel::JpegSize{target.width(), target.height()};
    };
    ImageRows rows;
    const varnel::JpegDecodeResult result =
        varnel::DecodeJpegScaled(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size()), wantedFor, rows);
    // Written on every outcome, so a value left from an earlier call cannot remain.
    if (refused != nullptr) *refused = result == varnel::JpegDecodeResult::Refused;
    if (result != varnel::JpegDecodeResult::Decoded) return {};
    QImage decoded = rows.Take();
    if (decoded.size() == target) return decoded;
    return decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
