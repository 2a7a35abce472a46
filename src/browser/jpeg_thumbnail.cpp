#include "browser/jpeg_thumbnail.h"

#include <cstring>

#include "converter/jpeg_error.h"

namespace {

// Owns the libjpeg decompressor of one decode.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    varnel::JpegErrorManager error;
    bool created = false;

    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// Protects jpeg_create_decompress and jpeg_read_header. Only trivially
// destructible locals may live in this frame.
bool ReadHeader(Decoder* d, const unsigned char* data, unsigned long size) {
    d->cinfo.err = d->error.Install();
    if (setjmp(d->error.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    jpeg_mem_src(&d->cinfo, data, size);
    if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) return false;
    d->cinfo.out_color_space = JCS_RGB;
    return true;
}

// True once every component's DC coefficients have arrived, to within their
// lowest bit: encoders commonly send that bit in a refinement scan near the end
// of the file, and at 1/8 scale it moves a pixel by well under one level.
bool DcArrived(const jpeg_decompress_struct& cinfo) {
    if (cinfo.coef_bits == nullptr) return false;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const int missingBits = cinfo.coef_bits[c][0];
        if (missingBits < 0 || missingBits > 1) return false;
    }
    return true;
}

// Protects jpeg_start_decompress and, for a DC-only decode, the scans read before
// output starts. Only trivially destructible locals may live in this frame.
bool Start(Decoder* d, bool dcOnly) {
    if (setjmp(d->error.jump)) return false;
    d->cinfo.buffered_image = dcOnly ? TRUE : FALSE;
    jpeg_start_decompress(&d->cinfo);
    if (!dcOnly) return true;
    while (!DcArrived(d->cinfo)) {
        const int status = jpeg_consume_input(&d->cinfo);
        if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED) break;
    }
    jpeg_start_output(&d->cinfo, d->cinfo.input_scan_number);
    return true;
}

// Protects jpeg_read_scanlines: each row goes straight into out, which the caller
// allocated at the output size.
bool ReadRows(Decoder* d, QImage* out) {
    if (setjmp(d->error.jump)) return false;
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        JSAMPROW row = out->scanLine(static_cast<int>(d->cinfo.output_scanline));
        if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) return false;
    }
    return true;
}

// The largest scale denominator (8, 4, 2, 1) whose output still covers target.
unsigned ScaleDenominator(QSize full, QSize target) {
    for (unsigned denom : {8u, 4u, 2u}) {
        const qint64 w = (qint64(full.width()) + denom - 1) / denom;
        const qint64 h = (qint64(full.height()) + denom - 1) / denom;
        if (w >= target.width() && h >= target.height()) return denom;
    }
    return 1;
}

}  // namespace

QImage DecodeJpegReduced(const QByteArray& bytes, const std::function<QSize(QSize)>& sizeFor) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8) {
        return {};
    }
    Decoder d;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (!ReadHeader(&d, data, static_cast<unsigned long>(bytes.size()))) return {};
    const QSize full(int(d.cinfo.image_width), int(d.cinfo.image_height));
    const QSize target = sizeFor(full);
    if (target.isEmpty()) return {};
    const unsigned denom = ScaleDenominator(full, target);
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = denom;
    const bool dcOnly = denom == 8 && jpeg_has_multiple_scans(&d.cinfo);
    if (!Start(&d, dcOnly) || d.cinfo.output_components != 3) return {};

    QImage decoded(int(d.cinfo.output_width), int(d.cinfo.output_height), QImage::Format_RGB888);
    if (decoded.isNull() || !ReadRows(&d, &decoded)) return {};
    if (decoded.size() == target) return decoded;
    return decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
