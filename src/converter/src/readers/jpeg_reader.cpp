/*
 * Decodes a JPEG file in two steps. Recognise opens it, checks the signature, reads the header and
 * starts decompression; only when all of that has worked does it store the target in image_, which
 * Decode takes as its go-ahead. Decode allocates the image, has the rows written straight into it
 * and then closes everything, so each Decode needs a successful Recognise of its own.
 */
#include "readers/jpeg_reader.h"

#include "jpeg_decoder.h"

namespace varnel {

JpegReader::JpegReader() = default;
// Defaulted here because unique_ptr needs the full JpegDecoder type, which the header only
// forward-declares.
JpegReader::~JpegReader() = default;

bool JpegReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    damage_.clear();
    file_ = OpenSource(path);
    unsigned char magic[2] = {};
    if (!file_ || std::fread(magic, 1, 2, file_.get()) != 2 || magic[0] != 0xFF ||
        magic[1] != 0xD8) {
        return false;
    }
    std::rewind(file_.get());
    decoder_ = std::make_unique<JpegDecoder>();
    // The header must be read first: ScaleDenominator takes the picture's size from it.
    if (!decoder_->ReadHeader(file_.get()) || !decoder_->Start(ScaleDenominator(), false, false))
        return false;
    const jpeg_decompress_struct& cinfo = decoder_->info();
    if (cinfo.output_width < 1 || cinfo.output_height < 1) return false;
    if (cinfo.output_components != 1 && cinfo.output_components != 3) return false;
    image_ = &image;
    return true;
}

bool JpegReader::Decode() {
    if (image_ == nullptr) return false;
    const jpeg_decompress_struct& cinfo = decoder_->info();
    RasterImage* image = image_;
    const bool ok =
        image->Allocate(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                        cinfo.output_components == 3 ? 24 : 8, 0) &&
        decoder_->ReadRows([image](int y) { return image->Row(y); });
    // Copied before Close destroys the decoder; damage() stays readable afterwards.
    damage_ = ok ? decoder_->damage() : std::string();
    Close();  // decompression is not finished: data after the last row is never read
    return ok;
}

// The smallest scale that still gives the hint's least size.
unsigned JpegReader::ScaleDenominator() const {
    if (hint_ == nullptr || !hint_->least) return 1;
    const jpeg_decompress_struct& cinfo = decoder_->info();
    const auto width = static_cast<int>(cinfo.image_width);
    const auto height = static_cast<int>(cinfo.image_height);
    int leastWidth = width;
    int leastHeight = height;
    // Both start at the full size, so a callback that changes neither asks for the whole picture.
    hint_->least(width, height, leastWidth, leastHeight);
    return JpegScaleCovering(cinfo.image_width, cinfo.image_height, leastWidth, leastHeight);
}

void JpegReader::Close() {
    decoder_.reset();
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
