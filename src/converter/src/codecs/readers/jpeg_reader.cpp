#include "codecs/readers/jpeg_reader.h"

#include <vector>

#include "codecs/jpeg_decoder.h"
#include "codecs/readers/jpeg_cmyk.h"
#include "pixels/cmyk_profile.h"
#include "tags/jpeg_markers.h"

namespace varnel {

namespace {

// Reads every row of a CMYK picture through one row of CMYK samples into the 24-bit image: through
// the file's CMYK profile when it has a usable one, else by the fixed formula.
bool ReadCmykRows(JpegDecoder& decoder, const std::vector<std::uint8_t>& icc, RasterImage& image) {
    const bool inverted = decoder.info().saw_Adobe_marker != 0;
    const CmykProfileTransform profile(icc, inverted);
    std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(image.width()) * 4);
    int pending = -1;  // the row whose samples cmyk holds
    const auto convertPending = [&] {
        if (pending < 0) return;
        if (profile) {
            profile.Row(cmyk.data(), image.Row(pending), image.width());
        } else {
            CmykRowToRgb(cmyk.data(), image.Row(pending), image.width(), inverted);
        }
    };
    const bool ok = decoder.ReadRows([&](int y) {
        convertPending();
        pending = y;
        return cmyk.data();
    });
    if (ok) convertPending();
    return ok;
}

}  // namespace

JpegReader::JpegReader(const ReadPolicy& policy) : policy_(policy) {}
JpegReader::~JpegReader() = default;

bool JpegReader::Recognise(const std::string& path, RasterImage& image) {
    return RecogniseFile(OpenSource(path), image);
}

bool JpegReader::RecogniseFile(UniqueFile file, RasterImage& image) {
    Close();
    damage_.clear();
    metadata_ = {};
    file_ = std::move(file);
    unsigned char magic[2] = {};
    if (!file_ || std::fread(magic, 1, 2, file_.get()) != 2 || magic[0] != 0xFF ||
        magic[1] != 0xD8) {
        return false;
    }
    std::rewind(file_.get());
    decoder_ = std::make_unique<JpegDecoder>();
    // A CMYK picture's profile is among the tag markers.
    if (policy_.keepTags || policy_.everyLayout) decoder_->KeepTagMarkers();
    if (!decoder_->ReadHeader(file_.get()) || !decoder_->Start(ScaleDenominator(), false, false))
        return false;
    const jpeg_decompress_struct& cinfo = decoder_->info();
    if (cinfo.output_width < 1 || cinfo.output_height < 1) return false;
    const bool cmyk =
        policy_.everyLayout && cinfo.out_color_space == JCS_CMYK && cinfo.output_components == 4;
    if (cinfo.output_components != 1 && cinfo.output_components != 3 && !cmyk) return false;
    image_ = &image;
    return true;
}

bool JpegReader::Decode() {
    if (image_ == nullptr) return false;
    const jpeg_decompress_struct& cinfo = decoder_->info();
    RasterImage* image = image_;
    const bool cmyk = cinfo.output_components == 4;
    const bool ok =
        image->Allocate(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                        cinfo.output_components == 1 ? 8 : 24, 0) &&
        (cmyk ? ReadCmykRows(*decoder_, CollectJpegMetadata(cinfo).icc, *image)
              : decoder_->ReadRows([image](int y) { return image->Row(y); }));
    damage_ = ok ? decoder_->damage() : std::string();
    if (ok && policy_.keepTags) {
        metadata_ = CollectJpegMetadata(cinfo);
        // The RGB made of the CMYK samples is sRGB: the ink's profile describes it no longer.
        if (cmyk) metadata_.icc.clear();
    }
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
    hint_->least(width, height, leastWidth, leastHeight);
    return JpegScaleCovering(cinfo.image_width, cinfo.image_height, leastWidth, leastHeight);
}

void JpegReader::Close() {
    decoder_.reset();
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
