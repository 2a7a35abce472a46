#include "converter/readers/jpeg_reader.h"

#include "converter/converter.h"
#include "converter/jpeg_error.h"

namespace varnel {

// Owns the libjpeg decompressor.
struct JpegDecompressor {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager error;
    jpeg_progress_mgr progress{};
    bool created = false;

    ~JpegDecompressor() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

namespace {

// A progressive file may hold any number of scans, each costing a pass over the whole
// coefficient buffer; beyond this many the file is taken as hostile and refused.
constexpr int kMaxScans = 1000;

void CheckScans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) {
        ERREXIT(cinfo, JERR_NOT_COMPILED);
    }
}

// Protects jpeg_create_decompress, jpeg_read_header and jpeg_start_decompress.
// Only trivially destructible locals may live in this frame.
bool StartDecompress(JpegDecompressor* d, std::FILE* file) {
    d->cinfo.err = d->error.Install();
    if (setjmp(d->error.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->progress.progress_monitor = CheckScans;
    d->cinfo.progress = &d->progress;
    jpeg_stdio_src(&d->cinfo, file);
    if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) return false;
    // Refuse oversized pictures before libjpeg takes memory for them.
    if (PixelBytes(d->cinfo.image_width, d->cinfo.image_height, 8) == 0) return false;
    jpeg_start_decompress(&d->cinfo);
    return true;
}

// Protects jpeg_read_scanlines: each scanline goes straight into its image row.
bool ReadRows(JpegDecompressor* d, RasterImage* image) {
    if (setjmp(d->error.jump)) return false;
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        JSAMPROW row = image->Row(static_cast<int>(d->cinfo.output_scanline));
        if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) return false;
    }
    return true;
}

}  // namespace

JpegReader::JpegReader() = default;
JpegReader::~JpegReader() = default;

bool JpegReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    file_ = OpenSource(path);
    unsigned char magic[2] = {};
    if (!file_ || std::fread(magic, 1, 2, file_.get()) != 2 || magic[0] != 0xFF ||
        magic[1] != 0xD8) {
        return false;
    }
    std::rewind(file_.get());
    decompressor_ = std::make_unique<JpegDecompressor>();
    if (!StartDecompress(decompressor_.get(), file_.get())) return false;
    const jpeg_decompress_struct& cinfo = decompressor_->cinfo;
    if (cinfo.output_width < 1 || cinfo.output_height < 1) return false;
    if (cinfo.output_components != 1 && cinfo.output_components != 3) return false;
    image_ = &image;
    return true;
}

bool JpegReader::Decode() {
    if (image_ == nullptr) return false;
    const jpeg_decompress_struct& cinfo = decompressor_->cinfo;
    const bool ok = image_->Allocate(static_cast<int>(cinfo.output_width),
                                     static_cast<int>(cinfo.output_height),
                                     cinfo.output_components == 3 ? 24 : 8, 0) &&
                    ReadRows(decompressor_.get(), image_);
    Close();  // decompression is not finished: data after the last row is never read
    return ok;
}

void JpegReader::Close() {
    decompressor_.reset();
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
