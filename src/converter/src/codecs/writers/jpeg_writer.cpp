/*
 * Compresses a picture with libjpeg, whose output collects in a fixed buffer that is emptied into
 * the TargetFile. Prepare creates the target and starts the compressor; Encode brings the picture
 * to the depth the compressor expects, writes markers and rows, and commits. libjpeg reports
 * errors by jumping back, so its calls are grouped in StartCompress and WriteRows, each with its
 * own jump point. A successful Encode drops the compressor, so the next one needs a new Prepare.
 */
#include "codecs/writers/jpeg_writer.h"

#include <array>

#include "codecs/jpeg_error.h"
#include "tags/jpeg_markers.h"

namespace varnel {

// Owns the libjpeg compressor and a destination that writes through the TargetFile.
struct JpegCompressor {
    jpeg_compress_struct cinfo{};
    JpegErrorManager error;
    jpeg_destination_mgr destination{};
    TargetFile* file = nullptr;
    // Set only after jpeg_create_compress has returned, so the destructor never destroys a
    // compressor that was not made.
    bool created = false;
    std::array<JOCTET, 65536> buffer{};

    ~JpegCompressor() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

namespace {

JpegCompressor* Owner(j_compress_ptr cinfo) {
    return static_cast<JpegCompressor*>(cinfo->client_data);
}

void InitDestination(j_compress_ptr cinfo) {
    JpegCompressor* c = Owner(cinfo);
    c->destination.next_output_byte = c->buffer.data();
    c->destination.free_in_buffer = c->buffer.size();
}

// libjpeg calls this when the buffer is full and expects all of it to be written, whatever
// free_in_buffer says at that moment.
boolean EmptyBuffer(j_compress_ptr cinfo) {
    JpegCompressor* c = Owner(cinfo);
    if (!c->file->Write(c->buffer.data(), c->buffer.size())) ERREXIT(cinfo, JERR_FILE_WRITE);
    InitDestination(cinfo);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    JpegCompressor* c = Owner(cinfo);
    // Only the filled part is written: with 65000 of 65536 bytes free, that is 536.
    const std::size_t used = c->buffer.size() - c->destination.free_in_buffer;
    if (!c->file->Write(c->buffer.data(), used)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Protects jpeg_create_compress, jpeg_set_defaults, jpeg_set_quality and jpeg_start_compress.
// Only trivially destructible locals may live in this frame.
bool StartCompress(JpegCompressor* c, int width, int height, bool greyscale, int quality,
                   bool optimize, int smoothing) {
    // The error manager goes in first because creating the compressor can already fail.
    c->cinfo.err = c->error.Install();
    if (setjmp(c->error.jump)) return false;
    jpeg_create_compress(&c->cinfo);
    c->created = true;
    c->cinfo.client_data = c;
    c->destination.init_destination = InitDestination;
    c->destination.empty_output_buffer = EmptyBuffer;
    c->destination.term_destination = TermDestination;
    c->cinfo.dest = &c->destination;
    c->cinfo.image_width = static_cast<JDIMENSION>(width);
    c->cinfo.image_height = static_cast<JDIMENSION>(height);
    c->cinfo.input_components = greyscale ? 1 : 3;
    c->cinfo.in_color_space = greyscale ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space and overwrite other parameters, so the colour space is
    // set before this call and the caller's choices after it.
    jpeg_set_defaults(&c->cinfo);
    c->cinfo.optimize_coding = optimize ? TRUE : FALSE;
    c->cinfo.smoothing_factor = smoothing;
    jpeg_set_quality(&c->cinfo, quality, TRUE);
    jpeg_start_compress(&c->cinfo, TRUE);
    return true;
}

// Protects the markers, jpeg_write_scanlines and jpeg_finish_compress.
bool WriteRows(JpegCompressor* c, const RasterImage* image, const PictureMetadata* metadata) {
    // The jump point set in StartCompress died when that function returned, so a new one is needed
    // before any further libjpeg call.
    if (setjmp(c->error.jump)) return false;
    // Markers have a fixed place: after jpeg_start_compress and before the first scanline.
    if (metadata != nullptr) WriteTagMarkers(&c->cinfo, *metadata);
    for (int y = 0; y < image->height(); ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(image->Row(y));
        if (jpeg_write_scanlines(&c->cinfo, &row, 1) != 1) return false;
    }
    jpeg_finish_compress(&c->cinfo);
    return true;
}

}  // namespace

// Defined here because destroying the unique_ptr member needs the complete JpegCompressor.
JpegWriter::JpegWriter() = default;
JpegWriter::~JpegWriter() = default;

bool JpegWriter::Prepare(const std::string& target, const RasterImage& image, int quality,
                         bool greyscale, bool optimize, int smoothing) {
    Close();
    if (image.empty() || quality < 1 || quality > 100 || smoothing < 0 || smoothing > 100) {
        return false;
    }
    if (!file_.Create(target)) return false;
    image_ = &image;
    greyscale_ = greyscale;
    compressor_ = std::make_unique<JpegCompressor>();
    compressor_->file = &file_;
    return StartCompress(compressor_.get(), image.width(), image.height(), greyscale, quality,
                         optimize, smoothing);
}

bool JpegWriter::Encode() {
    if (image_ == nullptr || compressor_ == nullptr) return false;
    // The depth must match the 1 or 3 input components set in StartCompress.
    const RasterImage* rows = AtDepth(*image_, greyscale_ ? 8 : 24, converted_);
    if (rows == nullptr || !WriteRows(compressor_.get(), rows, metadata_)) return false;
    compressor_.reset();
    return file_.Commit();
}

void JpegWriter::Close() {
    // The compressor goes first, as it holds a pointer to file_.
    compressor_.reset();
    file_.Discard();
    converted_.Release();
    image_ = nullptr;
}

}  // namespace varnel
